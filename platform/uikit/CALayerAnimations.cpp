// CALayer: explicit animations, kept by the animation registry rather than the layer, so a layer
// carries no clock of its own.
#include "platform/uikit/CALayer.h"

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIAnimationRegistry.h"

namespace platform {

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key)
{
    if (!animation)
        return;
    auto& registry = UIAnimationRegistry::shared();
    auto group = registry.beginGroup(nullptr);
    const auto repeat
        = animation->repeatsForever() ? UIAnimationRegistry::Repeat::Forever : UIAnimationRegistry::Repeat::Once;
    registry.addTrack(group, shared_from_this(), key, animation->activeDuration(), animation, repeat);
    registry.sealGroup(group);
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    UIAnimationRegistry::shared().removeAnimation(*this, key);
}

float CALayer::presentationOpacity() const { return UIAnimationRegistry::shared().presentationOpacity(*this); }

void CALayer::removeAllAnimations() { UIAnimationRegistry::shared().removeAllAnimations(*this); }

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const
{
    return UIAnimationRegistry::shared().animationForKey(*this, key);
}

std::vector<std::string> CALayer::animationKeys() const { return UIAnimationRegistry::shared().animationKeys(*this); }

} // namespace platform
