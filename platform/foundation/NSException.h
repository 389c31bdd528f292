#pragma once

// The platform's exception object (name, reason, details, call stack) and its uncaught-exception
// handler.
//
// An exception that escapes work on the main run loop or a queue is handed by the dispatch layer
// to the handler installed with `NSSetUncaughtExceptionHandler`, as an NSException: one raised
// with `raise()` as it was (with the call stack of the raise); any other C++ exception with the
// name of its type ("std::out_of_range"), its `what()` as reason and the call stack where it was
// caught. After the handler the process ends through `terminateAfterUncaughtException` (see
// ProcessExit.h), as the platform ends it; the handler must not throw. The handler is the
// current application's: each process installs its own, and it goes with the process.
//
//   NSSetUncaughtExceptionHandler([](const NSException& exception) { writeCrashReport(exception); });
//   NSException::exceptionWithName(NSRangeException, "index 3 beyond bounds [0 .. 1]").raise();

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr char NSGenericException[] = "NSGenericException";
inline constexpr char NSRangeException[] = "NSRangeException";
inline constexpr char NSInvalidArgumentException[] = "NSInvalidArgumentException";
inline constexpr char NSInternalInconsistencyException[] = "NSInternalInconsistencyException";

class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason, nlohmann::json userInfo = nullptr);
    static NSException exceptionWithName(std::string name, std::string reason, nlohmann::json userInfo = nullptr);
    // The NSException an escaped exception stands for (see above).
    static NSException exceptionFromExceptionPtr(std::exception_ptr exception);

    // Records the call stack and throws this exception.
    [[noreturn]] void raise() const;

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const nlohmann::json& userInfo() const { return userInfo_; }
    // One frame a line, innermost first; empty until raised.
    const std::vector<std::string>& callStackSymbols() const { return callStackSymbols_; }
    // The reason, as "%@" writes an exception.
    std::string description() const { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

    // The calling thread's stack in the same form, one frame a line, innermost first (what the
    // platform's thread object answers for its call-stack symbols).
    static std::vector<std::string> currentCallStack();

private:
    std::string name_;
    std::string reason_;
    nlohmann::json userInfo_;
    std::vector<std::string> callStackSymbols_;
};

using NSUncaughtExceptionHandler = std::function<void(const NSException&)>;

// Installs the handler (a null one leaves only the log line) and routes the dispatch layer's
// uncaught exceptions to it.
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler);
NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler();

// Routes the dispatch layer's uncaught exceptions as `NSSetUncaughtExceptionHandler` does, without
// setting a handler: the phone calls it when it is made, so an application that never installed
// a handler still ends alone, after the log line, instead of taking the whole program with it.
void NSRouteUncaughtExceptionsToApplications();

} // namespace platform
