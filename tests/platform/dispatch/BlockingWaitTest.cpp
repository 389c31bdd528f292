#include "platform/dispatch/BlockingWait.h"

#include "platform/dispatch/BlockingCondition.h"
#include "platform/dispatch/WorkerPool.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

using namespace platform;
using platform::detail::BlockingCondition;
using platform::detail::OwnedTask;
using platform::detail::WorkerPool;

namespace {

// A wait of the kind a new facility of the platform would add: it blocks on a BlockingCondition
// until a job opens it. Bounded, so that a check that failed to stop a wrong use gives a child
// that returns (and a death test that fails) instead of one that hangs.
class BlockingWaitTestGate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notifyAll();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        return opened_.waitFor(lock, 30, [this] { return open_; });
    }
    // Holds back, on the calling thread, a job that opens `gate`.
    static void holdOpening(const std::shared_ptr<BlockingWaitTestGate>& gate)
    {
        WorkerPool::shared().submitHeld(OwnedTask::unowned([gate] { gate->open(); }));
    }

private:
    std::mutex mutex_;
    BlockingCondition opened_;
    bool open_ = false;
};

TEST(BlockingWaitDeathTest, AThreadThatBlocksOutsideABlockingWaitOrWhileHoldingAJobIsStopped)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled into builds with assertions only";
#endif
    // The child starts afresh rather than forking this process, whose worker threads it would lose.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        { "no BlockingWait, a job held",
            [] {
                auto gate = std::make_shared<BlockingWaitTestGate>();
                WorkerPool::shared().runThenTakeBack([&] {
                    BlockingWaitTestGate::holdOpening(gate);
                    gate->wait();
                });
            },
            "BlockingWaitTest.cpp:[0-9]+: a thread blocks with no BlockingWait alive on it" },
        // Stopped even though nothing could hang this time: the fault is the missing type.
        { "no BlockingWait, nothing held",
            [] {
                auto gate = std::make_shared<BlockingWaitTestGate>();
                WorkerPool::shared().submit(OwnedTask::unowned([gate] { gate->open(); }));
                gate->wait();
            },
            "a thread blocks with no BlockingWait alive on it" },
        { "a job held after the BlockingWait was made",
            [] {
                auto gate = std::make_shared<BlockingWaitTestGate>();
                WorkerPool::shared().runThenTakeBack([&] {
                    BlockingWait blocking;
                    BlockingWaitTestGate::holdOpening(gate);
                    gate->wait();
                });
            },
            "a thread blocks holding a job it held back after its BlockingWait was made" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.message);
    }
}

TEST(BlockingWaitTest, AWaitMadeWithABlockingWaitStartsTheJobsItsThreadHolds)
{
    auto gate = std::make_shared<BlockingWaitTestGate>();
    bool opened = false;
    WorkerPool::shared().runThenTakeBack([&] {
        BlockingWaitTestGate::holdOpening(gate);
        BlockingWait blocking;
        opened = gate->wait();
    });
    EXPECT_TRUE(opened) << "the held job that opens the gate never started while the thread waited";
}

} // namespace
