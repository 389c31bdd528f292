#include "platform/dispatch/PerformRequests.h"

#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {
struct PendingCall {
    const void* target;
    std::string selector;
    RunLoop::TimerId id;
    // The process that asked; its calls are dropped with it (the run loop drops the call itself).
    const Process* owner;
};

std::mutex pendingMutex;
std::vector<PendingCall>& pendingCalls()
{
    static std::vector<PendingCall> calls;
    return calls;
}

void forget(RunLoop::TimerId id)
{
    std::lock_guard lock(pendingMutex);
    auto& calls = pendingCalls();
    std::erase_if(calls, [id](const PendingCall& c) { return c.id == id; });
}

template <typename Matches>
void cancelMatching(Matches matches)
{
    std::vector<RunLoop::TimerId> ids;
    {
        std::lock_guard lock(pendingMutex);
        auto& calls = pendingCalls();
        for (auto it = calls.begin(); it != calls.end();) {
            if (matches(*it)) {
                ids.push_back(it->id);
                it = calls.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto id : ids)
        RunLoop::main().cancel(id);
}
} // namespace

void performSelectorAfterDelay(std::shared_ptr<void> target, std::string selector, std::function<void()> call,
    double delaySeconds)
{
    const void* key = target.get();
    static std::once_flag registered;
    std::call_once(registered, [] {
        Process::addEndListener([](Process& process) {
            std::lock_guard lock(pendingMutex);
            std::erase_if(pendingCalls(), [&](const PendingCall& c) { return c.owner == &process; });
        });
    });
    const std::shared_ptr<Process> owner = Process::current();
    auto idHolder = std::make_shared<RunLoop::TimerId>(0);
    // Held while posting so the call, should it run at once on another thread, finds its record.
    std::lock_guard lock(pendingMutex);
    // The pending call owns its target until it runs or is cancelled.
    auto id = RunLoop::main().postAfter(delaySeconds, [target = std::move(target), call = std::move(call), idHolder] {
        forget(*idHolder);
        call();
    });
    *idHolder = id;
    pendingCalls().push_back({ key, std::move(selector), id, owner.get() });
}

void cancelPreviousPerformRequestsWithTarget(const void* target)
{
    cancelMatching([target](const PendingCall& c) { return c.target == target; });
}

void cancelPreviousPerformRequestsWithTargetSelector(const void* target, const std::string& selector)
{
    cancelMatching([&](const PendingCall& c) { return c.target == target && c.selector == selector; });
}

} // namespace platform
