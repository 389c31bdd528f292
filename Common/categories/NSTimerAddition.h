#pragma once

// Pausing and resuming a run-loop timer by moving its next firing (the category
// NSTimer(Addition)). Each operation does nothing to a timer that is no longer valid.

#include <memory>

namespace platform {
class NSTimer;
} // namespace platform

namespace NSTimerAddition {

// The next firing moves to the distant future.
void pauseTimer(const std::shared_ptr<platform::NSTimer>& timer);
// The next firing is now.
void resumeTimer(const std::shared_ptr<platform::NSTimer>& timer);
// The next firing is `interval` seconds from now.
void resumeTimerAfterTimeInterval(const std::shared_ptr<platform::NSTimer>& timer, double interval);

} // namespace NSTimerAddition
