#pragma once

// A load with the platform's time-out: measured on the main run loop's clock, so tests drive it
// with a virtual clock. A timer that fires after the interval without a byte of the reply having
// arrived completes the load with "timed out" and aborts its transfer; one that finds that bytes
// arrived waits another interval. The timer holds the load and the transfer weakly: a load that
// completed another way, or is gone, has no time-out to keep.
//
// Implemented by a task's mailbox (URLTaskDelivery) and by a synchronous load (SynchronousLoad);
// each cancels the timer once its outcome is decided.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

namespace platform::detail {

class TimedLoad {
public:
    virtual ~TimedLoad() = default;

    virtual bool isCompleted() const = 0;
    // Completes the load with `error` unless its outcome is decided already; answers whether this
    // call decided it.
    virtual bool completeWithError(NSError error) = 0;

protected:
    // Arms the time-out for `transfer`, which has just been made for `load`.
    static void startTimeout(const std::shared_ptr<TimedLoad>& load, double interval,
        const std::shared_ptr<CurlTransfer>& transfer);
    void cancelTimer();

private:
    static void armTimer(std::weak_ptr<TimedLoad> load, std::weak_ptr<CurlTransfer> transfer,
        std::shared_ptr<const std::string> failingURL, double interval, std::uint64_t activitySeen);

    std::mutex timerMutex_;
    std::optional<RunLoop::TimerId> timer_;
};

} // namespace platform::detail
