#pragma once

// Work that will never run because its process has ended, and where what it holds is let go of.
//
// Work is handed to the main queue mostly to bring main-thread objects back there: a completion
// holding a screen, a manager's last reference, a view removed from its window. A worker of an
// ended process that queues such work must not end those objects' lives itself, or their
// destructors would run on the worker. So the queues hand a task they drop at submission to
// `releaseDroppedTask`: on the main thread it goes at once; on any other thread it is destroyed,
// unrun, on the main loop's next turn, with its own (ended) process current, as the process's end
// destroys the work it drops.

#include "platform/dispatch/Process.h"

namespace platform::detail {

void releaseDroppedTask(OwnedTask dropped);

} // namespace platform::detail
