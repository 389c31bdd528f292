#pragma once

// Where an exception that escaped a posted task, a timer or a queue item goes. The run loop and
// the queues never let one leave their own frames (it would unwind `io_context::run` or a worker
// thread); they hand it here. Foundation installs the platform's uncaught-exception handler as
// this hook; the default logs the exception and aborts, as the platform does.

#include <exception>
#include <functional>

namespace platform {

using UncaughtExceptionHook = std::function<void(std::exception_ptr)>;

void setUncaughtExceptionHook(UncaughtExceptionHook hook);
void reportUncaughtException(std::exception_ptr exception);

} // namespace platform
