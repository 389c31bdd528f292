#pragma once

// Where a person taps to hit a piece of a label's text: the middle of one character of a fragment
// as the label shows it, in window coordinates, measured from the laid-out lines and the font
// rather than through the label's own hit-testing.

#include <string>

#include <gtest/gtest.h>

#include "platform/uikit/CodePoints.h"
#include "platform/uikit/UILabel.h"

namespace fieldlark::test {

// `offset` counts code points into `fragment`.
inline platform::CGPoint pointOfLabelFragment(platform::UILabel& label, const std::string& fragment,
    std::size_t offset = 0)
{
    for (const platform::TextLayoutLine& line : label.lines()) {
        const auto at = line.text.find(fragment);
        if (at == std::string::npos)
            continue;
        const std::u32string before = platform::detail::codePointsOfUtf8(line.text.substr(0, at));
        const std::u32string inside = platform::detail::codePointsOfUtf8(fragment);
        platform::CGFloat x = line.origin.x;
        for (char32_t c : before)
            x += label.font().advanceForCodePoint(c);
        for (std::size_t i = 0; i < offset; ++i)
            x += label.font().advanceForCodePoint(inside[i]);
        x += label.font().advanceForCodePoint(inside[offset]) / 2;
        return label.convertPointToView({ x, line.origin.y + line.height / 2 }, nullptr);
    }
    ADD_FAILURE() << "\"" << fragment << "\" is not shown";
    return {};
}

} // namespace fieldlark::test
