#pragma once

// The spinning wait indicator: 20 points square (37 for the large style). While stopped it is
// hidden when hidesWhenStopped (the default). It is drawn as an arc of its colour (a shape layer);
// the turning is not animated here.

#include "platform/uikit/UIView.h"

#include <optional>

namespace platform {

class CAShapeLayer;

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge,
    UIActivityIndicatorViewStyleWhite,
    UIActivityIndicatorViewStyleGray,
};

class UIActivityIndicatorView : public UIView {
public:
    static std::shared_ptr<UIActivityIndicatorView> create(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
    // initWithFrame: the frame's origin with the style's size.
    static std::shared_ptr<UIActivityIndicatorView> create(const CGRect& frame);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    UIColor color() const;
    void setColor(std::optional<UIColor> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;

protected:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
        : style_(style)
    {
    }
    void initWithFrame(const CGRect& frame) override;

private:
    CGFloat side() const { return style_ == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20; }

    UIActivityIndicatorViewStyle style_;
    std::optional<UIColor> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    std::shared_ptr<CAShapeLayer> arc_;
};

} // namespace platform
