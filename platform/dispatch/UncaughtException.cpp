#include "platform/dispatch/UncaughtException.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex hookMutex;
UncaughtExceptionHook& hookStorage()
{
    static UncaughtExceptionHook hook;
    return hook;
}
} // namespace

void setUncaughtExceptionHook(UncaughtExceptionHook hook)
{
    std::lock_guard lock(hookMutex);
    hookStorage() = std::move(hook);
}

void reportUncaughtException(std::exception_ptr exception)
{
    UncaughtExceptionHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = hookStorage();
    }
    if (hook) {
        try {
            hook(exception);
            return;
        } catch (...) {
            std::fprintf(stderr, "*** The uncaught-exception handler threw in turn\n");
            std::abort();
        }
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "*** Terminating app due to uncaught exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "*** Terminating app due to uncaught exception of unknown type\n");
    }
    std::abort();
}

} // namespace platform
