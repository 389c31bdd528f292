#include "platform/foundation/NSException.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/ProcessExit.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

class NSExceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        setProcessExitHook([this](ProcessEnd how, int status) { ends.push_back({ how, status }); });
        NSSetUncaughtExceptionHandler([this](const NSException& exception) { caught = exception; });
    }
    void TearDown() override
    {
        NSSetUncaughtExceptionHandler(nullptr);
        setProcessExitHook(nullptr);
        RunLoop::main().resetForTesting();
    }

    struct End {
        ProcessEnd how;
        int status;
    };
    std::vector<End> ends;
    std::optional<NSException> caught;
    NSLogCapture log;
};

TEST_F(NSExceptionTest, ARaisedExceptionEscapingMainLoopWorkReachesTheHandler)
{
    dispatch_async(dispatch_get_main_queue(),
        [] { NSException::exceptionWithName(NSRangeException, "index 3 beyond bounds [0 .. 1]").raise(); });
    RunLoop::main().runPending();

    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->name(), "NSRangeException");
    EXPECT_EQ(caught->reason(), "index 3 beyond bounds [0 .. 1]");
    EXPECT_FALSE(caught->callStackSymbols().empty());
    EXPECT_TRUE(log.contains("*** Terminating app due to uncaught exception 'NSRangeException', "
                             "reason: 'index 3 beyond bounds [0 .. 1]'"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, ProcessEnd::UncaughtException);
}

TEST_F(NSExceptionTest, OtherExceptionsArriveUnderTheirTypeName)
{
    dispatch_async(dispatch_get_main_queue(), [] { throw std::out_of_range("vector index"); });
    RunLoop::main().runPending();
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->name(), "std::out_of_range");
    EXPECT_EQ(caught->reason(), "vector index");
    EXPECT_FALSE(caught->callStackSymbols().empty());

    caught.reset();
    dispatch_async(dispatch_get_main_queue(), [] { throw 42; });
    RunLoop::main().runPending();
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->name(), "int");
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(NSExceptionTest, AHandlerThatThrowsStillEndsTheProcess)
{
    NSSetUncaughtExceptionHandler([](const NSException&) { throw std::runtime_error("handler failed"); });
    dispatch_async(dispatch_get_main_queue(), [] { throw std::runtime_error("first"); });
    RunLoop::main().runPending();
    EXPECT_TRUE(log.contains("The uncaught-exception handler raised in turn"));
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(NSExceptionTest, ExitGoesThroughTheHook)
{
    platform::exit(0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, ProcessEnd::Exit);
    EXPECT_EQ(ends[0].status, 0);
}

} // namespace
