#pragma once

// Ending the process, through a hook. The update flow ends the application with `exit(0)` and
// the platform ends it after an uncaught exception; on the simulated phone the device layer
// decides what that means (end the application, keep the phone), and tests observe it instead of
// dying. Without a hook, `exit` is `std::exit` and the end after an uncaught exception is
// `std::abort`.
//
// When a hook is installed and returns, these functions return too: callers must not rely on
// code after them never running.

#include <functional>

namespace platform {

enum class ProcessEnd { Exit, UncaughtException };
using ProcessExitHook = std::function<void(ProcessEnd how, int status)>;

// A null hook puts the default back.
void setProcessExitHook(ProcessExitHook hook);
// The hook in force (null: the default), so an observer can pass the end on to it.
ProcessExitHook processExitHook();

void exit(int status);
void terminateAfterUncaughtException();

} // namespace platform
