/*
 * A 19-by-19 wait indicator made of two full-size image layers: a fixed icon and, above it, a
 * circle that spins. `create` runs `initWithFrame`, which builds the layers and starts spinning at
 * once. `stopAnimating` removes the spin by its key and hides the view, and the destructor removes
 * it too.
 */
#include "Common/net/HVKIndicatorView.h"

#include <cmath>

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<HVKIndicatorView> HVKIndicatorView::create()
{
    std::shared_ptr<HVKIndicatorView> view(new HVKIndicatorView());
    view->initWithFrame(platform::CGRectMake(0, 0, 19, 19));
    return view;
}

std::shared_ptr<HVKIndicatorView> HVKIndicatorView::showInView(const std::shared_ptr<platform::UIView>& view)
{
    auto indicator = create();
    // With a null view, the indicator is still returned spinning but sits in no view.
    if (!view)
        return indicator;
    indicator->setCenter(view->center());
    view->addSubview(indicator);
    return indicator;
}

HVKIndicatorView::~HVKIndicatorView()
{
    if (circleLayer_)
        circleLayer_->removeAnimationForKey(rotateAnimationKey);
}

void HVKIndicatorView::initWithFrame(const platform::CGRect& frame)
{
    UIView::initWithFrame(frame);
    setupUI();
    startAnimating();
}

void HVKIndicatorView::setupUI()
{
    auto makeLayer = [this](const char* imageName) {
        auto sublayer = platform::CALayer::layer();
        sublayer->setFrame(bounds());
        sublayer->setOpacity(1);
        sublayer->setBackgroundColor(platform::UIColor::clearColor());
        sublayer->setContents(platform::UIImage::imageNamed(imageName));
        layer().addSublayer(sublayer);
        return sublayer;
    };
    makeLayer("wait_dialog_icon.png");
    // The circle is added second, so it is drawn over the icon; only this layer is kept, because
    // only it rotates.
    circleLayer_ = makeLayer("wait_dialog_circle.png");
}

void HVKIndicatorView::rotation()
{
    auto rotate = platform::CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    // 6.2831855 radians is one full turn (2π); with a 0.5 s duration and HUGE_VALF repeats, it
    // turns twice a second without end.
    rotate->setToValue(6.2831855);
    rotate->setDuration(0.5);
    rotate->setRepeatCount(HUGE_VALF);
    // Adding under the same key replaces an existing animation, so a second startAnimating does
    // not stack spins.
    circleLayer_->addAnimation(rotate, rotateAnimationKey);
}

void HVKIndicatorView::startAnimating()
{
    setHidden(false);
    rotation();
}

void HVKIndicatorView::stopAnimating()
{
    circleLayer_->removeAnimationForKey(rotateAnimationKey);
    setHidden(true);
}
