// Linked into every test program. A test can end while a worker still runs a job of the
// application it just ended (a statistics write, say). On a phone the job's threads die with the
// process; here they would go on running while the program's statics are destroyed beneath them.
// So before the program ends, the workers finish what they are running.

#include "platform/dispatch/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class WorkersFinishFirst : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Bounded, as any wait of the harness: a job that waits for the main loop, which no
        // longer turns, would otherwise hold the program's end forever.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!platform::detail::WorkerPool::isIdleForTesting() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

[[maybe_unused]] ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new WorkersFinishFirst);

} // namespace
