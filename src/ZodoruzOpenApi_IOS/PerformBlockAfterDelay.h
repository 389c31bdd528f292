#pragma once

// The KW library's category on every object that runs a block once after a delay on the main run
// loop (the application's run loop: the library's screens live on the main thread), on the
// platform's clock, so tests advance it virtually. The pending call keeps its target alive until
// it has run, as the platform's delayed performs do; a target that must not outlive the wait can
// cancel it with `platform::cancelPreviousPerformRequestsWithTarget`.
//
//   PerformBlockAfterDelay::performBlock(shared_from_this(), [this] { fadeOut(); }, 1.0);

#include <functional>
#include <memory>

namespace PerformBlockAfterDelay {

// Name under which the pending call is kept, so it can be cancelled on its own.
inline constexpr char kFireBlockSelector[] = "fireBlockAfterDelay:";

// -[NSObject(PerformBlockAfterDelay) performBlock:afterDelay:]. An empty block schedules nothing.
void performBlock(std::shared_ptr<void> self, std::function<void()> block, double delay);
// Runs the block it is given.
void fireBlockAfterDelay(const std::function<void()>& block);

} // namespace PerformBlockAfterDelay
