#pragma once

// An on/off switch, 51 by 31 points whatever frame it is given. A tap flips it and sends
// value-changed; setOn in code sends nothing. It is drawn from two subviews: the rounded track
// (the on colour when on, white with a grey border when off) and the white round thumb at the
// left or right end.

#include "platform/uikit/UIControl.h"

#include <optional>

namespace platform {

class UISwitch : public UIControl {
public:
    static std::shared_ptr<UISwitch> create(const CGRect& frame = CGRectZero);

    bool isOn() const { return on_; }
    void setOn(bool on);
    void setOn(bool on, bool animated);
    UIColor onTintColor() const { return onTintColor_.value_or(UIColor::rgb255(76, 217, 100)); }
    void setOnTintColor(std::optional<UIColor> color);
    const std::shared_ptr<UIView>& trackView() const { return track_; }
    const std::shared_ptr<UIView>& thumbView() const { return thumb_; }

    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;

    static constexpr CGSize size { 51, 31 };

protected:
    UISwitch() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void updateLook();

    bool on_ = false;
    std::optional<UIColor> onTintColor_;
    std::shared_ptr<UIView> track_;
    std::shared_ptr<UIView> thumb_;
};

} // namespace platform
