/*
 * Tests a navigation controller that, on system versions below 8, holds a push or pop asked for
 * during an animated transition and runs it once the running one ends, and from 8 on hands each
 * operation straight to the platform. The parameterised fixture sets the device's system version,
 * loads the transition hook, shows the controller in a window and drives animations on the run
 * loop's virtual clock. The last test checks that the hook clears a controller's in-progress flag
 * only when viewDidAppear runs in the process that loaded it.
 */
#include <gtest/gtest.h>

#include "app/APBaseNavigationController.h"
#include "app/UIViewControllerAPSafeTransition.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/FreshApplicationContext.h"

using namespace platform;

namespace {

// A navigation controller on screen in a window, on a device of the given system version, with
// the transition hook installed.
class NavigationFixture : public ::testing::TestWithParam<const char*> {
protected:
    // The version from GetParam is set before the hook is loaded and the controller made, so all
    // that follows runs under that version.
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        DeviceFacts facts = DeviceFacts::current();
        facts.systemVersion = GetParam();
        DeviceFacts::setCurrent(facts);
        APSafeTransition::load();
        root = UIViewController::create();
        navigation = APBaseNavigationController::create(root);
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Ends the root's own appearance, so each test starts with no transition in progress.
        finishTransitions();
    }

    void TearDown() override
    {
        window.reset();
        DeviceFacts::resetForTesting();
        RunLoop::main().resetForTesting();
    }

    // Lets every running animation end on the virtual clock.
    void finishTransitions()
    {
        // Each advance lets one animated transition end, so ten steps cover a running transition
        // plus up to nine waiting ones; the pop-to test needs four: the push, the pop, the dropped
        // pop-to and the last push.
        for (int step = 0; step < 10; ++step)
            RunLoop::main().advance(UINavigationController::transitionDuration);
    }

    // Each call gives a new screen that is not yet in the stack.
    std::shared_ptr<UIViewController> screen() { return UIViewController::create(); }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<APBaseNavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

// Separate suites, so each version list is instantiated only with the tests that hold for it.
class BelowEight : public NavigationFixture { };
class FromEight : public NavigationFixture { };

} // namespace

TEST_P(BelowEight, APushRequestedDuringAnotherPushRunsAfterTheFirstScreenHasAppeared)
{
    auto first = screen();
    auto second = screen();
    navigation->pushViewController(first, true);
    EXPECT_TRUE(navigation->isTransitionInProgress());
    navigation->pushViewController(second, true);
    // The second push waits, so the top is still the first screen.
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_EQ(navigation->waitingTransitionCount(), 1u);

    // One duration ends the first push, and the waiting push starts at once, making the second
    // screen the top before its animation ends.
    RunLoop::main().advance(UINavigationController::transitionDuration);
    EXPECT_EQ(navigation->topViewController(), second);
    finishTransitions();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, first, second }));
    EXPECT_EQ(second->appearance(), UIViewController::Appearance::Appeared);
    EXPECT_FALSE(navigation->isTransitionInProgress());
}

TEST_P(BelowEight, APopToWhoseTargetHasLeftTheStackIsDroppedAndTheNextRequestRuns)
{
    auto first = screen();
    auto second = screen();
    auto third = screen();
    navigation->pushViewController(first, false);
    navigation->pushViewController(second, true);
    // Waiting behind the push: a pop that takes `second` away, a pop-to `second`, then a push.
    EXPECT_FALSE(navigation->popViewControllerAnimated(true));
    // A waiting pop-to has popped nothing yet, so it returns an empty list.
    EXPECT_TRUE(navigation->popToViewController(second, true).empty());
    navigation->pushViewController(third, true);
    EXPECT_EQ(navigation->waitingTransitionCount(), 3u);

    // Traced: the push of second ends, the pop takes second away, the pop-to finds its target gone
    // and is dropped, and the push of third runs, leaving root, first, third.
    finishTransitions();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, first, third }));
    EXPECT_EQ(navigation->waitingTransitionCount(), 0u);
    EXPECT_FALSE(navigation->isTransitionInProgress());
}

TEST_P(BelowEight, OperationsThatFindNothingToDoDoNotBlockTheOnesAfterThem)
{
    auto first = screen();
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    // Each case has nothing to do; if one left a transition marked running, the push after the
    // loop would wait instead of running.
    const Case cases[] = {
        { "pop with only the root", [&] { navigation->popViewControllerAnimated(true); } },
        { "pop to root at the root", [&] { navigation->popToRootViewControllerAnimated(true); } },
        { "push of a screen already in the stack", [&] { navigation->pushViewController(root, true); } },
        { "same top, animated", [&] { navigation->setViewControllers({ root }, true); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.operation();
        EXPECT_FALSE(navigation->isTransitionInProgress());
    }
    navigation->pushViewController(first, true);
    finishTransitions();
    EXPECT_EQ(navigation->topViewController(), first);
}

TEST_P(BelowEight, AWaitingOperationOfANavigationControllerThatIsGoneDoesNothing)
{
    // The weak pointer shows the controller is freed even with two pushes still waiting behind
    // each other.
    std::weak_ptr<APBaseNavigationController> weak = navigation;
    navigation->pushViewController(screen(), true);
    navigation->pushViewController(screen(), true);
    window->setRootViewController(nullptr);
    navigation.reset();
    finishTransitions();
    EXPECT_TRUE(weak.expired());
}

TEST_P(FromEight, OperationsPassStraightToThePlatform)
{
    auto first = screen();
    auto second = screen();
    navigation->pushViewController(first, true);
    navigation->pushViewController(second, true);
    EXPECT_EQ(navigation->topViewController(), second);
    // From 8 nothing waits, and each pop returns what it took at once.
    EXPECT_EQ(navigation->waitingTransitionCount(), 0u);
    EXPECT_EQ(navigation->popViewControllerAnimated(true), second);
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(false),
        (std::vector<std::shared_ptr<UIViewController>> { first }));
    finishTransitions();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root }));
}

INSTANTIATE_TEST_SUITE_P(Versions, BelowEight, ::testing::Values("7.1.2", "6.0"));
INSTANTIATE_TEST_SUITE_P(Versions, FromEight, ::testing::Values("8.0", "8.1.2", "9.3"));

// The hook belongs to the process that loaded it: another application on the phone (a
// counterpart) running beside the application keeps the platform's own viewDidAppear.
TEST(APSafeTransitionProcessTest, TheHookClearsTransitionsOnlyInTheProcessThatLoadedIt)
{
    struct Case {
        const char* name;
        bool appearInLoadingProcess;
        bool transitionLeftRunning;
    };
    static const Case cases[] = {
        { "the application's own controller", true, false },
        { "another application's controller", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunLoop::main().resetForTesting();
        FreshApplicationContext loading;
        APSafeTransition::load();
        // Made after the hook was loaded, so this context stands for a process that never loaded
        // it.
        FreshApplicationContext other;
        auto appearIn = c.appearInLoadingProcess ? loading.context() : other.context();
        // Makes the chosen context current for the controllers made and the viewDidAppear call
        // below.
        ApplicationContext::Scope scope(appearIn);
        auto top = UIViewController::create();
        auto navigation = APBaseNavigationController::create(top);
        // Set by hand, so only the hook's viewDidAppear can clear it.
        navigation->setTransitionInProgress(true);
        top->viewDidAppear(false);
        EXPECT_EQ(navigation->isTransitionInProgress(), c.transitionLeftRunning);
    }
    RunLoop::main().resetForTesting();
}
