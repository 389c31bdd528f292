#include "platform/net/TimedLoad.h"

#include "platform/net/CurlEngine.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NSURLError.h"

namespace platform::detail {

void TimedLoad::startTimeout(const std::shared_ptr<TimedLoad>& load, double interval,
    const std::shared_ptr<CurlTransfer>& transfer)
{
    armTimer(load, transfer, std::make_shared<const std::string>(transfer->URLString()), interval,
        transfer->activityCount());
}

void TimedLoad::cancelTimer()
{
    std::optional<RunLoop::TimerId> timer;
    {
        std::lock_guard lock(timerMutex_);
        timer.swap(timer_);
    }
    if (timer)
        RunLoop::main().cancel(*timer);
}

void TimedLoad::armTimer(std::weak_ptr<TimedLoad> load, std::weak_ptr<CurlTransfer> transfer,
    std::shared_ptr<const std::string> failingURL, double interval, std::uint64_t activitySeen)
{
    const RunLoop::TimerId id
        = RunLoop::main().postAfter(interval, [load, transfer, failingURL, interval, activitySeen] {
              const auto timed = load.lock();
              if (!timed || timed->isCompleted())
                  return;
              const auto running = transfer.lock();
              if (running && running->activityCount() != activitySeen) {
                  armTimer(load, transfer, failingURL, interval, running->activityCount());
                  return;
              }
              if (timed->completeWithError(makeURLError(NSURLErrorTimedOut, *failingURL)) && running)
                  CurlEngine::shared().abort(running);
          });
    if (const auto timed = load.lock()) {
        // Held across the test so that a completion that comes meanwhile either finds the id here
        // to cancel or is seen by the test.
        std::lock_guard lock(timed->timerMutex_);
        if (!timed->isCompleted()) {
            timed->timer_ = id;
            return;
        }
    }
    RunLoop::main().cancel(id);
}

} // namespace platform::detail
