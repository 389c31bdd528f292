#pragma once

// The small rotating wait indicator the batch runner spins while its request runs: a fixed icon
// with a circle that turns once every 0.5 s, 19 by 19 points. Main thread.

#include <memory>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

class HVKIndicatorView : public platform::UIView {
public:
    // init: the frame (0, 0, 19, 19), already spinning.
    static std::shared_ptr<HVKIndicatorView> create();
    // A new spinning indicator centred on the view's `center`, added to it.
    static std::shared_ptr<HVKIndicatorView> showInView(const std::shared_ptr<platform::UIView>& view);

    ~HVKIndicatorView() override;

    const std::shared_ptr<platform::CALayer>& circleLayer() const { return circleLayer_; }

    void setupUI();
    void rotation();
    void startAnimating();
    void stopAnimating();

    static constexpr char rotateAnimationKey[] = "rotateAnimation";

protected:
    HVKIndicatorView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::shared_ptr<platform::CALayer> circleLayer_;
};
