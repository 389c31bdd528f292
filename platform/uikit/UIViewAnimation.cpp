// UIView: animation blocks and the begin/commit form, recorded as tracks of UIAnimationRegistry.
#include "platform/uikit/UIView.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAnimationRegistry.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace platform {

namespace {

// An animation between its opening (a block starting, beginAnimations) and its commit.
struct OpenAnimation {
    std::string animationID;
    void* context = nullptr;
    double duration = 0.2;
    double delay = 0;
    UIViewAnimationOptions options = 0;
    std::function<void(bool)> completion;
    UIView::AnimationDidStop didStop;
    std::weak_ptr<const void> delegate;
    bool hasDelegate = false;
    std::vector<std::pair<std::weak_ptr<CALayer>, std::string>> changes;
    // What each layer showed before the block changed its opacity.
    std::vector<std::pair<std::weak_ptr<CALayer>, float>> shownOpacities;
};

struct AnimationState {
    std::vector<OpenAnimation> open;
    bool enabled = true;
};

AnimationState& state()
{
    static AnimationState animationState;
    return animationState;
}

void recordChange(OpenAnimation& animation, const std::shared_ptr<CALayer>& layer, const std::string& key)
{
    for (const auto& [weak, known] : animation.changes)
        if (known == key && weak.lock() == layer)
            return;
    animation.changes.emplace_back(layer, key);
    if (key == "opacity")
        animation.shownOpacities.emplace_back(layer, UIAnimationRegistry::shared().presentationOpacity(*layer));
}

std::optional<double> shownOpacityBefore(const OpenAnimation& animation, const std::shared_ptr<CALayer>& layer)
{
    for (const auto& [weak, opacity] : animation.shownOpacities)
        if (weak.lock() == layer)
            return opacity;
    return std::nullopt;
}

std::function<void(bool)> completionOf(OpenAnimation& animation)
{
    if (animation.completion)
        return std::move(animation.completion);
    if (!animation.didStop)
        return nullptr;
    // The platform calls the did-stop selector on its delegate; one that has gone hears nothing.
    return [didStop = std::move(animation.didStop), delegate = animation.delegate, hasDelegate = animation.hasDelegate,
               animationID = animation.animationID, context = animation.context](bool finished) {
        if (hasDelegate && delegate.expired())
            return;
        didStop(animationID, finished, context);
    };
}

void commit(OpenAnimation animation)
{
    auto& registry = UIAnimationRegistry::shared();
    auto group = registry.beginGroup(completionOf(animation));
    if (animation.duration > 0 && state().enabled) {
        const auto repeat = (animation.options & UIViewAnimationOptionRepeat) ? UIAnimationRegistry::Repeat::Forever
                                                                              : UIAnimationRegistry::Repeat::Once;
        for (const auto& [weak, key] : animation.changes)
            if (auto layer = weak.lock())
                registry.addTrack(group, layer, key, animation.delay + animation.duration, nullptr, repeat,
                    { animation.delay, key == "opacity" ? shownOpacityBefore(animation, layer) : std::nullopt });
    }
    registry.sealGroup(group);
}

// Runs a block inside an open animation and commits it, also when the block throws.
void runAnimation(OpenAnimation animation, const std::function<void()>& animations)
{
    auto& open = state().open;
    open.push_back(std::move(animation));
    const std::size_t depth = open.size();
    struct Commit {
        std::size_t depth;
        ~Commit()
        {
            auto& open = state().open;
            if (open.size() < depth)
                return;
            OpenAnimation done = std::move(open[depth - 1]);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(depth - 1));
            commit(std::move(done));
        }
    } commitAtEnd { depth };
    if (animations)
        animations();
}

OpenAnimation* innermost()
{
    auto& open = state().open;
    return open.empty() ? nullptr : &open.back();
}

} // namespace

void UIView::animatablePropertyWillChange(const char* layerKey)
{
    auto* animation = innermost();
    if (!animation)
        return;
    const std::string key = layerKey;
    if (key == "frame") {
        recordChange(*animation, layer_, "position");
        recordChange(*animation, layer_, "bounds");
        return;
    }
    recordChange(*animation, layer_, key);
}

void UIView::animateWithDuration(double duration, std::function<void()> animations)
{
    animateWithDuration(duration, 0, 0, std::move(animations), nullptr);
}

void UIView::animateWithDuration(double duration, std::function<void()> animations,
    std::function<void(bool finished)> completion)
{
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
    std::function<void()> animations, std::function<void(bool finished)> completion)
{
    OpenAnimation animation;
    animation.duration = duration;
    animation.delay = std::max(0.0, delay);
    animation.options = options;
    animation.completion = std::move(completion);
    runAnimation(std::move(animation), animations);
}

void UIView::beginAnimations(const std::string& animationID, void* context)
{
    OpenAnimation animation;
    animation.animationID = animationID;
    animation.context = context;
    state().open.push_back(std::move(animation));
}

void UIView::commitAnimations()
{
    auto& open = state().open;
    if (open.empty())
        return;
    OpenAnimation animation = std::move(open.back());
    open.pop_back();
    commit(std::move(animation));
}

void UIView::setAnimationDuration(double duration)
{
    if (auto* animation = innermost())
        animation->duration = duration;
}

void UIView::setAnimationDelay(double delay)
{
    if (auto* animation = innermost())
        animation->delay = std::max(0.0, delay);
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve)
{
    if (auto* animation = innermost())
        animation->options = (animation->options & ~(UIViewAnimationOptions(3) << 16))
            | (static_cast<UIViewAnimationOptions>(curve) << 16);
}

void UIView::setAnimationBeginsFromCurrentState(bool fromCurrentState)
{
    if (auto* animation = innermost()) {
        if (fromCurrentState)
            animation->options |= UIViewAnimationOptionBeginFromCurrentState;
        else
            animation->options &= ~UIViewAnimationOptions(UIViewAnimationOptionBeginFromCurrentState);
    }
}

void UIView::setAnimationDelegate(std::weak_ptr<const void> delegate)
{
    if (auto* animation = innermost()) {
        animation->hasDelegate = !delegate.expired();
        animation->delegate = std::move(delegate);
    }
}

void UIView::setAnimationDidStopSelector(AnimationDidStop didStop)
{
    if (auto* animation = innermost())
        animation->didStop = std::move(didStop);
}

void UIView::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }

bool UIView::areAnimationsEnabled() { return state().enabled; }

} // namespace platform
