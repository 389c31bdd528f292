#include "platform/uikit/UIAnimationRegistry.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <utility>

namespace platform {

struct UIAnimationRegistry::Group {
    std::function<void(bool)> completion;
    std::vector<std::shared_ptr<Transaction>> transactions;
    int remaining = 0;
    bool finished = true;
    bool sealed = false;
    bool completed = false;
};

struct UIAnimationRegistry::Track {
    std::weak_ptr<CALayer> layer;
    const CALayer* layerId = nullptr;
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    std::shared_ptr<Group> group;
    bool forever = false;
    bool ended = false;
    // On the run loop's monotonic clock.
    double movesFrom = 0;
    double endsAt = 0;
    std::optional<double> fromValue;
    RunLoop::TimerId timer = 0;
    // Alive while the track's timer is queued on the run loop.
    std::weak_ptr<int> timerToken;
};

struct UIAnimationRegistry::Transaction {
    std::function<void()> completion;
    double duration = -1;
    bool disableActions = false;
    int pending = 0;
    bool committed = false;
    bool fired = false;
};

namespace {
constexpr double defaultTransactionDuration = 0.25;
} // namespace

UIAnimationRegistry& UIAnimationRegistry::shared()
{
    static UIAnimationRegistry registry;
    return registry;
}

std::shared_ptr<UIAnimationRegistry::Group> UIAnimationRegistry::beginGroup(std::function<void(bool)> completion)
{
    FL_ASSERT_MAIN_THREAD();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    for (const auto& transaction : openTransactions_) {
        ++transaction->pending;
        group->transactions.push_back(transaction);
    }
    return group;
}

void UIAnimationRegistry::addTrack(const std::shared_ptr<Group>& group, const std::shared_ptr<CALayer>& layer,
    const std::string& key, double seconds, std::shared_ptr<CAAnimation> animation, Repeat repeat, Motion motion)
{
    if (!group || !layer)
        return;
    sweep();
    if (auto previous = findTrack(*layer, key)) {
        endTrack(previous, false);
        forgetTrack(previous);
    }

    auto track = std::make_shared<Track>();
    track->layer = layer;
    track->layerId = layer.get();
    track->key = key;
    track->animation = std::move(animation);
    track->group = group;
    track->forever = repeat == Repeat::Forever;
    tracks_.push_back(track);
    ++group->remaining;
    if (track->forever)
        return;

    auto token = std::make_shared<int>(0);
    track->timerToken = token;
    std::weak_ptr<Track> weakTrack = track;
    auto& loop = RunLoop::main();
    track->movesFrom = loop.monotonicNow() + std::clamp(motion.delay, 0.0, std::max(0.0, seconds));
    track->endsAt = loop.monotonicNow() + std::max(0.0, seconds);
    track->fromValue = motion.fromValue;
    track->timer = loop.postAt(loop.monotonicNow() + std::max(0.0, seconds), [weakTrack, token]() {
        // The track is gone when it was interrupted and forgotten before its time.
        auto track = weakTrack.lock();
        if (!track)
            return;
        UIAnimationRegistry::shared().endTrack(track, !track->layer.expired());
    });
}

void UIAnimationRegistry::sealGroup(const std::shared_ptr<Group>& group)
{
    if (!group || group->sealed)
        return;
    group->sealed = true;
    maybeCompleteGroup(group);
}

void UIAnimationRegistry::endTrack(const std::shared_ptr<Track>& track, bool finished)
{
    if (track->ended)
        return;
    track->ended = true;
    if (track->timer)
        RunLoop::main().cancel(track->timer);
    track->timer = 0;
    // An explicit animation that asked to stay keeps its place on the layer once it has run its
    // course; everything else leaves.
    const bool keep = finished && track->animation && !track->animation->isRemovedOnCompletion();
    if (!keep)
        forgetTrack(track);
    auto group = std::move(track->group);
    if (group)
        trackEnded(group, finished);
}

void UIAnimationRegistry::trackEnded(const std::shared_ptr<Group>& group, bool finished)
{
    if (!finished)
        group->finished = false;
    --group->remaining;
    maybeCompleteGroup(group);
}

void UIAnimationRegistry::maybeCompleteGroup(const std::shared_ptr<Group>& group)
{
    if (!group->sealed || group->remaining > 0 || group->completed)
        return;
    group->completed = true;
    if (auto completion = std::move(group->completion)) {
        const bool finished = group->finished;
        RunLoop::main().post([completion = std::move(completion), finished]() { completion(finished); });
    }
    for (const auto& transaction : std::exchange(group->transactions, {})) {
        --transaction->pending;
        maybeFireTransaction(transaction);
    }
}

void UIAnimationRegistry::removeAnimation(const CALayer& layer, const std::string& key)
{
    if (auto track = findTrack(layer, key)) {
        endTrack(track, false);
        forgetTrack(track);
    }
}

void UIAnimationRegistry::removeAllAnimations(const CALayer& layer)
{
    std::vector<std::shared_ptr<Track>> mine;
    for (const auto& track : tracks_)
        if (track->layerId == &layer && !track->layer.expired())
            mine.push_back(track);
    for (const auto& track : mine) {
        endTrack(track, false);
        forgetTrack(track);
    }
}

std::shared_ptr<CAAnimation> UIAnimationRegistry::animationForKey(const CALayer& layer, const std::string& key) const
{
    auto track = findTrack(layer, key);
    return track ? track->animation : nullptr;
}

std::vector<std::string> UIAnimationRegistry::animationKeys(const CALayer& layer) const
{
    std::vector<std::string> keys;
    for (const auto& track : tracks_)
        if (track->layerId == &layer && !track->layer.expired())
            keys.push_back(track->key);
    return keys;
}

std::shared_ptr<UIAnimationRegistry::Track> UIAnimationRegistry::findTrack(const CALayer& layer,
    const std::string& key) const
{
    // A layer that died and another made at the same address must not share tracks: the identity
    // check goes with a live weak reference.
    for (const auto& track : tracks_)
        if (track->layerId == &layer && track->key == key && !track->layer.expired())
            return track;
    return nullptr;
}

void UIAnimationRegistry::forgetTrack(const std::shared_ptr<Track>& track)
{
    tracks_.erase(std::remove(tracks_.begin(), tracks_.end(), track), tracks_.end());
}

void UIAnimationRegistry::sweep()
{
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                      [](const std::shared_ptr<Track>& track) {
                          if (track->layer.expired())
                              return track->forever || track->ended;
                          return !track->forever && !track->ended && track->timerToken.expired();
                      }),
        tracks_.end());
}

bool UIAnimationRegistry::isRunning(const Track& track) const
{
    return !track.forever && !track.ended && !track.layer.expired() && !track.timerToken.expired();
}

float UIAnimationRegistry::presentationOpacity(const CALayer& layer) const
{
    const float model = layer.opacity();
    const auto track = findTrack(layer, "opacity");
    if (!track || !track->fromValue || !isRunning(*track))
        return model;
    const double now = RunLoop::main().monotonicNow();
    const auto from = static_cast<float>(*track->fromValue);
    if (now <= track->movesFrom)
        return from;
    const double span = track->endsAt - track->movesFrom;
    const double progress = span > 0 ? std::min(1.0, (now - track->movesFrom) / span) : 1.0;
    return from + static_cast<float>(progress) * (model - from);
}

bool UIAnimationRegistry::hasRunningTransition() const
{
    return std::any_of(tracks_.begin(), tracks_.end(), [this](const auto& track) {
        return isRunning(*track) && (track->key == navigationTransitionKey || track->key == presentationTransitionKey);
    });
}

bool UIAnimationRegistry::hasRunningAnimations() const
{
    return std::any_of(tracks_.begin(), tracks_.end(), [this](const auto& track) { return isRunning(*track); });
}

std::size_t UIAnimationRegistry::runningAnimationCount() const
{
    return static_cast<std::size_t>(
        std::count_if(tracks_.begin(), tracks_.end(), [this](const auto& track) { return isRunning(*track); }));
}

void UIAnimationRegistry::beginTransaction() { openTransactions_.push_back(std::make_shared<Transaction>()); }

void UIAnimationRegistry::commitTransaction()
{
    if (openTransactions_.empty())
        return;
    auto transaction = openTransactions_.back();
    openTransactions_.pop_back();
    transaction->committed = true;
    if (transaction->duration > 0 && transaction->completion) {
        ++transaction->pending;
        // The timer holds the transaction: nothing else may, once no group waits on it.
        RunLoop::main().postAfter(transaction->duration, [transaction]() {
            --transaction->pending;
            UIAnimationRegistry::shared().maybeFireTransaction(transaction);
        });
    }
    maybeFireTransaction(transaction);
}

void UIAnimationRegistry::maybeFireTransaction(const std::shared_ptr<Transaction>& transaction)
{
    if (!transaction->committed || transaction->pending > 0 || transaction->fired)
        return;
    transaction->fired = true;
    if (auto completion = std::move(transaction->completion))
        RunLoop::main().post(std::move(completion));
}

void UIAnimationRegistry::setTransactionCompletion(std::function<void()> completion)
{
    if (!openTransactions_.empty())
        openTransactions_.back()->completion = std::move(completion);
}

void UIAnimationRegistry::setTransactionDuration(double seconds)
{
    if (!openTransactions_.empty())
        openTransactions_.back()->duration = seconds;
}

double UIAnimationRegistry::transactionDuration() const
{
    if (openTransactions_.empty() || openTransactions_.back()->duration < 0)
        return defaultTransactionDuration;
    return openTransactions_.back()->duration;
}

bool UIAnimationRegistry::transactionDisablesActions() const
{
    return !openTransactions_.empty() && openTransactions_.back()->disableActions;
}

void UIAnimationRegistry::setTransactionDisablesActions(bool disable)
{
    if (!openTransactions_.empty())
        openTransactions_.back()->disableActions = disable;
}

} // namespace platform
