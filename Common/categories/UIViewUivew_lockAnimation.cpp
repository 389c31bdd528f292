/*
 * Adds one basic position animation to the view's layer under animationKey. A layer keeps one
 * animation per key, so calling this again while a shake runs replaces that shake rather than
 * stacking a second one.
 */
#include "Common/categories/UIViewUivew_lockAnimation.h"

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

namespace UIViewUivew_lockAnimation {

void lockAnimation(platform::UIView& view)
{
    constexpr platform::CGFloat kOffset = 10;
    // The ±10 offsets are taken from the view's centre at the moment of the call, so the shake
    // swings around wherever the view sits then.
    const auto position = view.center();
    auto shake = platform::CABasicAnimation::animationWithKeyPath("position");
    shake->setFromValue(platform::CGPoint { position.x + kOffset, position.y });
    shake->setToValue(platform::CGPoint { position.x - kOffset, position.y });
    shake->setTimingFunction(
        platform::CAMediaTimingFunction::functionWithName(platform::kCAMediaTimingFunctionEaseInEaseOut));
    shake->setAutoreverses(true);
    shake->setDuration(0.08);
    shake->setRepeatCount(3);
    view.layer().addAnimation(shake, animationKey);
}

} // namespace UIViewUivew_lockAnimation
