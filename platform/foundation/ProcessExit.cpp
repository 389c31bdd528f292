#include "platform/foundation/ProcessExit.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProcessExitHook& hookStorage()
{
    static ProcessExitHook hook;
    return hook;
}

ProcessExitHook currentHook()
{
    std::lock_guard lock(hookMutex());
    return hookStorage();
}

} // namespace

void setProcessExitHook(ProcessExitHook hook)
{
    std::lock_guard lock(hookMutex());
    hookStorage() = std::move(hook);
}

ProcessExitHook processExitHook() { return currentHook(); }

void exit(int status)
{
    if (const ProcessExitHook hook = currentHook()) {
        hook(ProcessEnd::Exit, status);
        return;
    }
    std::exit(status);
}

void terminateAfterUncaughtException()
{
    if (const ProcessExitHook hook = currentHook()) {
        hook(ProcessEnd::UncaughtException, 134);
        return;
    }
    std::abort();
}

} // namespace platform
