#include "platform/uikit/CAAnimation.h"

namespace platform {

namespace {
constexpr double defaultDuration = 0.25;
} // namespace

std::shared_ptr<CAAnimation> CAAnimation::animation() { return std::shared_ptr<CAAnimation>(new CAAnimation()); }

double CAAnimation::activeDuration() const
{
    const double once = (duration_ > 0 ? duration_ : defaultDuration) * (autoreverses_ ? 2 : 1);
    const double repeats = repeatCount_ > 0 ? repeatCount_ : 1;
    const double rate = speed_ > 0 ? speed_ : 1;
    return beginTime_ + once * repeats / rate;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string keyPath)
{
    std::shared_ptr<CABasicAnimation> animation(new CABasicAnimation());
    animation->setKeyPath(std::move(keyPath));
    return animation;
}

} // namespace platform
