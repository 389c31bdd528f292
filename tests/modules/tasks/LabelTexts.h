#pragma once

// What a screen shows in writing: the texts of the labels below a view, as the screens' tests
// compare them.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

namespace fieldlark::test {

// The texts the labels of a view's subtree show, in order (empty ones left out).
inline std::vector<std::string> labelTexts(const std::shared_ptr<platform::UIView>& view)
{
    std::vector<std::string> texts;
    if (auto label = std::dynamic_pointer_cast<platform::UILabel>(view); label && !label->text().empty())
        texts.push_back(label->text());
    for (const auto& child : view->subviews())
        for (auto& text : labelTexts(child))
            texts.push_back(std::move(text));
    return texts;
}

} // namespace fieldlark::test
