#pragma once

// One tile of the more page: an icon centred over a small grey title, with hairlines along its
// right and bottom edges that together draw the page's grid. Its owner taps it through a tap
// recogniser and tells tiles apart by their tags. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

class MoreItemView : public platform::UIView {
public:
    // -[MoreItemView initWithFrame:]
    static std::shared_ptr<MoreItemView> create(const platform::CGRect& frame);

    // The title, the icon (a local image name) and the hairlines to draw.
    void setItemWithTitle(const std::string& title, const std::string& imgUrl, bool leftLine, bool bottomLine);

    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::UILabel>& labelTitle() const { return labelTitle_; }

protected:
    MoreItemView() = default;

private:
    void build();

    std::shared_ptr<platform::UIImageView> imageView_;
    std::shared_ptr<platform::UILabel> labelTitle_;
};
