#include "platform/dispatch/WeakCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"

using namespace platform;

namespace {

// A receiver that writes down every call it takes; a call that runs on a destroyed one reads and
// writes freed memory, which the sanitizers report.
class Recorder {
public:
    void take(int number, const std::string& text) { calls.push_back(text + std::to_string(number)); }
    void takeOwned(std::unique_ptr<int> owned) { calls.push_back("owned" + std::to_string(*owned)); }
    void note() const { ++notes; }
    int twice(int number) { return 2 * number; }

    std::vector<std::string> calls;
    mutable int notes = 0;
};

class WeakCallbackTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }
};

TEST_F(WeakCallbackTest, ALiveReceiverTakesTheBoundValuesAndThenTheArguments)
{
    auto recorder = std::make_shared<Recorder>();
    const std::weak_ptr<Recorder> weak = recorder;

    bindWeak(recorder, &Recorder::take)(1, std::string("member "));
    bindWeak(weak, &Recorder::take, 2)(std::string("bound number "));
    bindWeak(weak, &Recorder::take, 3, std::string("all bound "))();
    bindWeak(weak, [](Recorder& self, int number) { self.take(number, "lambda "); })(4);
    bindWeak(std::weak_ptr<const Recorder>(recorder), &Recorder::note)();
    bindWeak(weak, &Recorder::twice)(5); // a result is dropped
    bindWeak(weak, &Recorder::takeOwned)(std::make_unique<int>(6));
    // Run once as an rvalue, the callable hands its move-only bound value on.
    bindWeak(weak, &Recorder::takeOwned, std::make_unique<int>(7))();
    bindWeak(
        weak,
        [](Recorder& self, std::unique_ptr<int> owned, int offset) { self.take(*owned + offset, "moved lambda "); },
        std::make_unique<int>(8))(100);

    EXPECT_EQ(recorder->calls,
        (std::vector<std::string> { "member 1", "bound number 2", "all bound 3", "lambda 4", "owned6", "owned7",
            "moved lambda 108" }));
    EXPECT_EQ(recorder->notes, 1);

    // As a std::function of the signature a completion block has, called again and again.
    std::function<void(std::optional<std::string>, int)> completion
        = bindWeak(weak, [](Recorder& self, const std::optional<std::string>& text, int number) {
              self.take(number, text.value_or("none "));
          });
    completion(std::string("again "), 9);
    completion(std::nullopt, 10);
    EXPECT_EQ(recorder->calls.back(), "none 10");
    EXPECT_EQ(recorder->calls.size(), 9u);
}

TEST_F(WeakCallbackTest, AGoneReceiverHearsNothing)
{
    auto recorder = std::make_shared<Recorder>();
    bool ran = false;
    auto member = bindWeak(recorder, &Recorder::take, 1);
    auto lambda = bindWeak(recorder, [&ran](Recorder& self) {
        ran = true;
        self.note();
    });
    auto owning = bindWeak(
        recorder,
        [&ran](Recorder& self, std::unique_ptr<int> owned) {
            ran = true;
            self.takeOwned(std::move(owned));
        },
        std::make_unique<int>(1));
    recorder.reset();

    member(std::string("late "));
    lambda();
    std::move(owning)();
    // An empty reference is a receiver that has gone.
    bindWeak(std::weak_ptr<Recorder>(), [&ran](Recorder&) { ran = true; })();
    EXPECT_FALSE(ran);
}

// A callable that holds only a weak reference never keeps its receiver, and the one that is
// running keeps it until it returns, even when it drops the receiver's last owner itself.
TEST_F(WeakCallbackTest, TheCallKeepsItsReceiverUntilItReturns)
{
    struct Holder {
        std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    } holder;
    std::weak_ptr<Recorder> watched = holder.recorder;
    auto release = bindWeak(holder.recorder, [&holder, &watched](Recorder& self, int number) {
        holder.recorder.reset();
        EXPECT_FALSE(watched.expired());
        self.take(number, "still here ");
    });
    EXPECT_EQ(watched.use_count(), 1);
    release(1);
    EXPECT_TRUE(watched.expired());
    release(2);
}

TEST_F(WeakCallbackTest, APostedCallWhoseReceiverDiesBeforeItsTurnIsDropped)
{
    auto kept = std::make_shared<Recorder>();
    auto dropped = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> droppedWatch = dropped;
    int droppedCalls = 0;
    DispatchQueue::mainQueue()->async(bindWeak(dropped, [&droppedCalls](Recorder& self) {
        ++droppedCalls;
        self.take(0, "dropped ");
    }));
    DispatchQueue::mainQueue()->async(bindWeak(kept, &Recorder::take, 1, std::string("kept ")));
    dropped.reset();
    EXPECT_TRUE(droppedWatch.expired()) << "the queued item holds its receiver weakly";

    ASSERT_TRUE(fieldlark::test::runUntil([&] { return !kept->calls.empty(); }));
    EXPECT_EQ(kept->calls, (std::vector<std::string> { "kept 1" }));
    EXPECT_EQ(droppedCalls, 0);
}

} // namespace
