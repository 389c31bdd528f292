#include "platform/foundation/NSException.h"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <mutex>

#include "platform/dispatch/UncaughtException.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/ProcessExit.h"

namespace platform {

namespace {

// The handler an application installed lives in its process, as the platform's does: another
// application's exceptions never reach it, and it goes when its process ends.
struct HandlerSlot {
    std::mutex mutex;
    NSUncaughtExceptionHandler handler;
};

std::shared_ptr<HandlerSlot> handlerSlot()
{
    return ApplicationContext::current()->shared<HandlerSlot>([] { return std::make_shared<HandlerSlot>(); });
}

std::string demangle(const char* name)
{
    if (!name)
        return NSGenericException;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

void handleUncaughtException(std::exception_ptr escaped)
{
    const NSException exception = NSException::exceptionFromExceptionPtr(escaped);
    NSLog("*** Terminating app due to uncaught exception '%@', reason: '%@'", exception.name(), exception.reason());
    if (const NSUncaughtExceptionHandler handler = NSGetUncaughtExceptionHandler()) {
        try {
            handler(exception);
        } catch (...) {
            NSLog("*** The uncaught-exception handler raised in turn");
        }
    }
    terminateAfterUncaughtException();
}

} // namespace

NSException::NSException(std::string name, std::string reason, nlohmann::json userInfo)
    : name_(std::move(name))
    , reason_(std::move(reason))
    , userInfo_(std::move(userInfo))
{
}

NSException NSException::exceptionWithName(std::string name, std::string reason, nlohmann::json userInfo)
{
    return NSException(std::move(name), std::move(reason), std::move(userInfo));
}

void NSException::raise() const
{
    NSException raised = *this;
    raised.callStackSymbols_ = currentCallStack();
    throw raised;
}

NSException NSException::exceptionFromExceptionPtr(std::exception_ptr exception)
{
    if (!exception)
        return NSException(NSGenericException, "unknown exception");
    try {
        std::rethrow_exception(exception);
    } catch (const NSException& raised) {
        NSException copy = raised;
        if (copy.callStackSymbols_.empty())
            copy.callStackSymbols_ = currentCallStack();
        return copy;
    } catch (const std::exception& error) {
        NSException converted(demangle(abi::__cxa_current_exception_type()->name()), error.what());
        converted.callStackSymbols_ = currentCallStack();
        return converted;
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        NSException converted(type ? demangle(type->name()) : std::string(NSGenericException), "unknown exception");
        converted.callStackSymbols_ = currentCallStack();
        return converted;
    }
}

std::vector<std::string> NSException::currentCallStack()
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    std::vector<std::string> symbols;
    if (count <= 0)
        return symbols;
    std::unique_ptr<char*, void (*)(void*)> names(::backtrace_symbols(frames, count), std::free);
    for (int i = 0; i < count; ++i) {
        std::string line = std::to_string(i);
        line.append(line.size() < 4 ? 4 - line.size() : 1, ' ');
        line += names ? names.get()[i] : "???";
        symbols.push_back(std::move(line));
    }
    return symbols;
}

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler)
{
    {
        const auto slot = handlerSlot();
        std::lock_guard lock(slot->mutex);
        slot->handler = std::move(handler);
    }
    setUncaughtExceptionHook(handleUncaughtException);
}

void NSRouteUncaughtExceptionsToApplications() { setUncaughtExceptionHook(handleUncaughtException); }

NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler()
{
    const auto slot = handlerSlot();
    std::lock_guard lock(slot->mutex);
    return slot->handler;
}

} // namespace platform
