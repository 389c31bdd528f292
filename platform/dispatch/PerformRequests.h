#pragma once

// Delayed calls on the main run loop for a target object: the platform's
// `performSelector:withObject:afterDelay:` and `cancelPreviousPerformRequestsWithTarget:`.
// A pending call keeps its target alive until it runs or is cancelled, as the platform does.
// `selector` names the call so one kind of pending call can be cancelled on its own.

#include <functional>
#include <memory>
#include <string>

namespace platform {

void performSelectorAfterDelay(std::shared_ptr<void> target, std::string selector, std::function<void()> call,
    double delaySeconds);
// Cancels every pending call of `target`.
void cancelPreviousPerformRequestsWithTarget(const void* target);
// Cancels the pending calls of `target` named `selector`.
void cancelPreviousPerformRequestsWithTargetSelector(const void* target, const std::string& selector);

} // namespace platform
