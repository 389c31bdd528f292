#pragma once

// The one real-time limit of a test's wait on the main loop. A test waits for an event (a reply,
// a screen, a queue run dry) with `runUntil`; time it depends on runs on the virtual clock. The
// real-time limit only keeps a test that would otherwise hang from hanging: it is never a wait and
// never a speed check, so it is long enough for a machine busy with other builds, where a
// sanitizer build's loopback round trip can take a hundred times longer than on an idle one. A
// wait that reaches it is a failure the caller asserts.
//
//   ASSERT_TRUE(fieldlark::test::runUntil([&] { return reply.has_value(); }));

#include <chrono>
#include <functional>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WorkerPool.h"

namespace fieldlark::test {

inline constexpr std::chrono::seconds kHangGuard { 120 };
inline constexpr double kHangGuardSeconds = static_cast<double>(kHangGuard.count());

// Runs the main loop until `predicate` holds; false when the hang guard ran out first.
inline bool runUntil(const std::function<bool()>& predicate)
{
    return platform::RunLoop::main().runUntil(predicate, kHangGuardSeconds);
}

// Runs the main loop until everything queued so far has run, and everything that queued in turn:
// no job waits for or runs on a worker and no main-loop work is ready. Timers and replies still on
// their way are not waited for; the virtual clock and the event that shows them are.
inline bool runUntilQuiet()
{
    // A worker job posts its follow-up before it counts as done, so an idle pool seen first leaves
    // every follow-up on the loop, where the second test finds it.
    return runUntil(
        [] { return platform::detail::WorkerPool::isIdleForTesting() && platform::RunLoop::main().isIdle(); });
}

} // namespace fieldlark::test
