#pragma once

// The small red count badge the tab bar places beside a tab title: a 16-point red circle with a
// white number, hidden for "0", widened to the right for texts of two or more characters (3
// points each side of the text). A one-character text leaves the frame as it is, so a badge that
// once showed "12" keeps its width for "5"; the tab bar makes fresh badges on every update.
//
//   auto badge = BadgeView::create({ x, y, 0, 0 });   // the size becomes 16 by 16
//   badge->setBadgeNumber("12");
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UILabel;
}

class BadgeView : public platform::UIView {
public:
    static constexpr platform::CGFloat diameter = 16;

    // -[BadgeView initWithFrame:]: the hidden badge at the frame's origin.
    static std::shared_ptr<BadgeView> create(const platform::CGRect& frame);

    void setBadgeNumber(const std::string& number);
    const std::shared_ptr<platform::UILabel>& numberLab() const { return numberLab_; }

protected:
    BadgeView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::shared_ptr<platform::UILabel> numberLab_;
};
