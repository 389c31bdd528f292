#pragma once

// The animations running on the simulated phone, on the main run loop's clock. Every kind of
// animation ends up here as tracks: one track is one property (a layer key such as "opacity" or
// "position") of one layer moving for a while. UIView animation blocks, explicit layer animations
// (CALayer::addAnimation), and the containers' transitions (navigation push and pop, modal
// presentation) each make a group of tracks with one completion.
//
// The model value is set at once and the track says that, and until when, the property moves.
// Opacity is the one property whose shown value is worked out while it moves (presentationOpacity):
// what the screen's describers show, so a view fading out is still seen until it has faded, and a
// delayed fade leaves it as it was until the delay is over. A track ends
//  - when its time is up: its group hears finished = YES (NO when the layer died meanwhile);
//  - when it is interrupted: a new animation of the same layer and key replaces it, or the key or
//    all of the layer's animations are removed; its group then hears finished = NO.
// A group completes when its last track has ended, or at once when it has none (nothing changed,
// or a duration of 0); its completion is posted to the main run loop, never called from inside the
// operation that ended it. Tracks repeated without end never end by themselves and do not count as
// running (a driver waiting for the screen to settle would wait for ever).
//
// The registry holds tracks strongly and their layers weakly; each timed track's timer on the run
// loop carries a token, so a loop emptied by a test (resetForTesting) takes its tracks with it.
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CALayer;
class CAAnimation;

// The tracks of the containers' transitions: while one runs, the windows take no touches.
inline constexpr char navigationTransitionKey[] = "navigationTransition";
inline constexpr char presentationTransitionKey[] = "presentation";

// How a timed track moves: it starts after `delay` seconds (of its whole time), from `fromValue`
// when one is known.
struct UIAnimationMotion {
    double delay = 0;
    std::optional<double> fromValue;
};

class UIAnimationRegistry {
public:
    struct Group;
    struct Track;
    struct Transaction;

    static UIAnimationRegistry& shared();

    UIAnimationRegistry(const UIAnimationRegistry&) = delete;
    UIAnimationRegistry& operator=(const UIAnimationRegistry&) = delete;

    // A group collects tracks until it is sealed; it joins every transaction open at that moment.
    std::shared_ptr<Group> beginGroup(std::function<void(bool finished)> completion);
    // `layer`'s property `key` moves for `seconds` (for ever with RepeatsForever), replacing what
    // ran under that key. `animation` is the explicit animation, when there is one.
    // A track with a motion starts moving after its delay, from its starting value towards the
    // model value.
    enum class Repeat { Once, Forever };
    using Motion = UIAnimationMotion;
    void addTrack(const std::shared_ptr<Group>& group, const std::shared_ptr<CALayer>& layer, const std::string& key,
        double seconds, std::shared_ptr<CAAnimation> animation = nullptr, Repeat repeat = Repeat::Once,
        Motion motion = {});
    // No more tracks will be added.
    void sealGroup(const std::shared_ptr<Group>& group);

    // Explicit layer animations.
    void removeAnimation(const CALayer& layer, const std::string& key);
    void removeAllAnimations(const CALayer& layer);
    std::shared_ptr<CAAnimation> animationForKey(const CALayer& layer, const std::string& key) const;
    // Keys with a running track or an attached explicit animation, in the order they were added.
    std::vector<std::string> animationKeys(const CALayer& layer) const;

    // Transactions (CATransaction): a transaction's completion runs once every group begun while it
    // was open has completed, and no sooner than its animation duration after its commit when one
    // was set; with neither, on the next turn after the commit.
    void beginTransaction();
    void commitTransaction();
    void setTransactionCompletion(std::function<void()> completion);
    void setTransactionDuration(double seconds);
    // The innermost open transaction's duration, or the platform's 0.25.
    double transactionDuration() const;
    bool transactionDisablesActions() const;
    void setTransactionDisablesActions(bool disable);

    // The opacity the layer shows now: its model opacity, or, while a timed opacity track with a
    // starting value runs, that value until the track's delay is over and then a straight line to
    // the model value.
    float presentationOpacity(const CALayer& layer) const;

    // Tracks that will end by themselves and have not yet.
    bool hasRunningAnimations() const;
    // A navigation or presentation transition is under way.
    bool hasRunningTransition() const;
    std::size_t runningAnimationCount() const;

private:
    UIAnimationRegistry() = default;

    void endTrack(const std::shared_ptr<Track>& track, bool finished);
    void trackEnded(const std::shared_ptr<Group>& group, bool finished);
    void maybeCompleteGroup(const std::shared_ptr<Group>& group);
    void maybeFireTransaction(const std::shared_ptr<Transaction>& transaction);
    std::shared_ptr<Track> findTrack(const CALayer& layer, const std::string& key) const;
    void forgetTrack(const std::shared_ptr<Track>& track);
    // Drops tracks whose timers the run loop lost and kept tracks whose layers are gone.
    void sweep();
    bool isRunning(const Track& track) const;

    std::vector<std::shared_ptr<Track>> tracks_;
    std::vector<std::shared_ptr<Transaction>> openTransactions_;
};

} // namespace platform
