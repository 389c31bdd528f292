#pragma once

// Groups layer changes and animations made between begin and commit. The completion block set
// inside runs once every animation added while the transaction was open has ended, and no sooner
// than the transaction's animation duration when one was set (a layer's implicit move, which is
// not tracked here, lasts that long); see UIAnimationRegistry. Transactions nest; main thread only.
//
//   CATransaction::begin();
//   CATransaction::setAnimationDuration(0.15);
//   CATransaction::setCompletionBlock([weakBar] { ... });
//   indicator->setFrame(frame);
//   CATransaction::commit();

#include <functional>

namespace platform {

class CATransaction {
public:
    CATransaction() = delete;

    static void begin();
    static void commit();
    static void setCompletionBlock(std::function<void()> block);
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static bool disableActions();
    static void setDisableActions(bool disable);
};

} // namespace platform
