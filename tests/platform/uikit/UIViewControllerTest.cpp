/*
 * Tests view controller containment and transitions: the order of appearance calls for navigation
 * pushes and pops, tab switches, window root changes, modal presentations and child controllers,
 * then navigation bar content, screen frames and scroll insets under the bars, touches during
 * transitions, and that controllers destroyed mid-transition receive no late calls.
 * LoggingController screens write "name.call" entries into the fixture's shared log, and take()
 * hands back what was gathered so each step can be compared with an exact list or simply cleared.
 * Animated transitions finish only when the main run loop's clock is advanced past their duration
 * or UIDriver::settle runs; non-animated ones finish within the call.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/DeviceFacts.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewController.h"

#include "ControllerLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace platform;
using platform::testing::Log;
using platform::testing::LoggingController;

namespace {

// Builds on WindowFixture's window; screens made here all write into the fixture's one log, so
// calls from different controllers interleave in the order they happened.
class ControllerTest : public platform::testing::WindowFixture {
protected:
    std::shared_ptr<LoggingController> screen(const std::string& name) { return LoggingController::create(name, log); }

    // A tab bar controller as the window's root: tab 0 a navigation controller around `home`,
    // tab 1 `other`.
    void showTabs()
    {
        // Fields are set before the root is installed, because installing it is what loads home's
        // view and makes it appear.
        home = screen("home");
        other = screen("other");
        navigation = UINavigationController::create(home);
        tabs = UITabBarController::create();
        tabs->setViewControllers({ navigation, other });
        // The selected tab's navigation controller shows home, so home alone logs viewDidLoad and
        // both appearance calls here; other is not loaded yet.
        window->setRootViewController(tabs);
    }

    std::shared_ptr<LoggingController> home;
    std::shared_ptr<LoggingController> other;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UITabBarController> tabs;
};

TEST_F(ControllerTest, PushPopAndTabSwitchSendAppearanceCallsInThePlatformsOrder)
{
    showTabs();
    EXPECT_EQ(take(), (Log { "home.viewDidLoad", "home.willAppear", "home.didAppear" }));

    auto detail = screen("detail");
    // An animated push logs the will-calls at once and holds the did-calls until the transition
    // ends.
    navigation->pushViewController(detail, true);
    EXPECT_EQ(take(), (Log { "detail.viewDidLoad", "home.willDisappear", "detail.willAppear" }));
    // 0.34 s is just short of the 0.35 s push, and the next 0.02 s passes it.
    RunLoop::main().advance(0.34);
    EXPECT_EQ(take(), Log {}) << "an animated push takes 0.35 s";
    RunLoop::main().advance(0.02);
    EXPECT_EQ(take(), (Log { "home.didDisappear", "detail.didAppear" }));
    EXPECT_FALSE(home->view()->window()) << "the covered screen's view leaves the window";

    // The pop returns the controller it removed.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), detail);
    EXPECT_EQ(take(), (Log { "detail.willDisappear", "home.willAppear" }));
    RunLoop::main().advance(0.36);
    EXPECT_EQ(take(), (Log { "detail.didDisappear", "home.didAppear" }));
    EXPECT_FALSE(detail->parentViewController()) << "a popped screen leaves its navigation controller";

    // Switching tabs does not animate, so all five calls arrive within the call, beginning with
    // the first load of other's view.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(),
        (Log { "other.viewDidLoad", "home.willDisappear", "other.willAppear", "home.didDisappear",
            "other.didAppear" }));

    // Back to the first tab through a tap on its button in the tab bar.
    UIDriver driver(window);
    // A tap that does not land returns false, and lastError() then says why.
    ASSERT_TRUE(driver.tap(tabs->tabBar()->buttons()[0])) << driver.lastError();
    EXPECT_EQ(take(), (Log { "other.willDisappear", "home.willAppear", "other.didDisappear", "home.didAppear" }));
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    // The view loaded once, however often it came and went.
    navigation->pushViewController(detail, false);
    navigation->popViewControllerAnimated(false);
    navigation->pushViewController(detail, false);
    const Log all = take();
    EXPECT_EQ(std::count(all.begin(), all.end(), "detail.viewDidLoad"), 0);
    EXPECT_TRUE(detail->isViewLoaded());
}

TEST_F(ControllerTest, NonAnimatedAndOffScreenTransitionsCompleteWithinTheCall)
{
    showTabs();
    take();
    auto detail = screen("detail");
    // Non-animated, so both will- and did-calls of both screens are logged before the call
    // returns.
    navigation->pushViewController(detail, false);
    EXPECT_EQ(take(),
        (Log { "detail.viewDidLoad", "home.willDisappear", "detail.willAppear", "home.didDisappear",
            "detail.didAppear" }));

    // A navigation controller in a tab that does not show hears nothing and animates nothing.
    auto elsewhere = screen("elsewhere");
    // This stack sits in the unselected tab, so its views are not in the window.
    auto stack = UINavigationController::create(elsewhere);
    tabs->setViewControllers({ navigation, stack });
    take();
    stack->pushViewController(screen("pushed"), true);
    // The animated push to this stack starts no transition, because its tab is not showing.
    EXPECT_FALSE(stack->isInTransition());
    EXPECT_EQ(take(), Log {});
}

TEST_F(ControllerTest, TabBarHidesWhileAScreenThatHidesTheBottomBarIsOnTheStack)
{
    showTabs();
    UIDriver driver(window);
    auto detail = screen("detail");
    // detail asks for the bottom bar to be hidden while it is on the stack.
    detail->setHidesBottomBarWhenPushed(true);
    auto deeper = screen("deeper");

    navigation->pushViewController(detail, true);
    // The tab bar hides as the push starts, not when it ends.
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    ASSERT_TRUE(driver.settle()) << driver.lastError();
    // With the bar gone the screen reaches 568, the window's full height.
    EXPECT_EQ(CGRectGetMaxY(detail->view()->frame()), 568) << "the screen reaches the bottom edge";

    navigation->pushViewController(deeper, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden()) << "a screen pushed above keeps the bar hidden";

    // Back at the root no pushed screen asks for hiding, so the bar shows again as the pop starts.
    navigation->popToRootViewControllerAnimated(true);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    ASSERT_TRUE(driver.settle()) << driver.lastError();
    EXPECT_TRUE(driver.isVisible(*tabs->tabBar()));
}

TEST_F(ControllerTest, BadgeOfTheRootScreensTabItemShowsAndClears)
{
    showTabs();
    UIDriver driver(window);
    // The title set on home shows on tab 0's button because the navigation controller's tab item
    // is taken from its root screen.
    home->setTitle(std::string("消息"));
    const auto& button = tabs->tabBar()->buttons()[0];
    EXPECT_EQ(button->titleLabel()->text(), "消息") << "the navigation controller's tab item is its root's";

    navigation->tabBarItem()->setBadgeValue(std::string("3"));
    EXPECT_FALSE(button->badgeLabel()->isHidden());
    EXPECT_EQ(driver.findViewByText("3"), button->badgeLabel());

    // A badge of nullopt hides the label, so the driver no longer finds its text.
    navigation->tabBarItem()->setBadgeValue(std::nullopt);
    EXPECT_TRUE(button->badgeLabel()->isHidden());
    EXPECT_EQ(driver.findViewByText("3"), nullptr);
}

// Writes the navigation delegate's calls into the same log as the screens.
class NavigationWatcher : public UINavigationControllerDelegate {
public:
    // Takes the fixture's log, so delegate calls and screen calls land in one sequence.
    explicit NavigationWatcher(std::shared_ptr<Log> log)
        : log_(std::move(log))
    {
    }
    void navigationControllerWillShowViewController(const std::shared_ptr<UINavigationController>&,
        const std::shared_ptr<UIViewController>& viewController, bool animated) override
    {
        write("willShow", viewController, animated);
    }
    void navigationControllerDidShowViewController(const std::shared_ptr<UINavigationController>&,
        const std::shared_ptr<UIViewController>& viewController, bool animated) override
    {
        write("didShow", viewController, animated);
    }

private:
    // Writes entries like "nav.willShow list animated"; a controller that is not a
    // LoggingController is logged as "?".
    void write(const std::string& call, const std::shared_ptr<UIViewController>& viewController, bool animated)
    {
        const auto screen = std::dynamic_pointer_cast<LoggingController>(viewController);
        log_->push_back("nav." + call + " " + (screen ? screen->name() : "?") + (animated ? " animated" : ""));
    }
    std::shared_ptr<Log> log_;
};

TEST_F(ControllerTest, PopToAScreenSkipsTheOnesBetweenAndTellsTheDelegateOfTheNewTop)
{
    showTabs();
    auto watcher = std::make_shared<NavigationWatcher>(log);
    navigation->setDelegate(watcher);
    auto list = screen("list");
    auto detail = screen("detail");
    auto edit = screen("edit");
    navigation->pushViewController(list, false);
    navigation->pushViewController(detail, false);
    navigation->pushViewController(edit, false);
    take();

    // The popped screens come back bottom to top: detail, then edit.
    const auto popped = navigation->popToViewController(list, true);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>> { detail, edit }));
    EXPECT_EQ(navigation->topViewController(), list);
    const Log started = take();
    EXPECT_EQ(std::count(started.begin(), started.end(), "edit.willDisappear"), 1);
    EXPECT_EQ(std::count(started.begin(), started.end(), "list.willAppear"), 1);
    EXPECT_EQ(std::count(started.begin(), started.end(), "nav.willShow list animated"), 1);
    // Only the outgoing top and the incoming list hear anything; detail, skipped over, gets no
    // calls.
    EXPECT_EQ(started.size(), 3u) << "the screen in between hears nothing";
    // One hundredth of a second past the navigation controller's own transition length, so the
    // did-calls have all arrived.
    RunLoop::main().advance(UINavigationController::transitionDuration + 0.01);
    const Log ended = take();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "edit.didDisappear"), 1);
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "list.didAppear"), 1);
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "nav.didShow list animated"), 1);
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_FALSE(detail->parentViewController());
    EXPECT_FALSE(edit->parentViewController());
    // The bar's items shrink with the stack to home's and list's.
    EXPECT_EQ(navigation->navigationBar()->items().size(), 2u);

    // A screen that is not in the stack, or the top itself, pops nothing and tells nobody.
    EXPECT_TRUE(navigation->popToViewController(edit, true).empty());
    // list is already the top here, so this pops nothing, like the call for edit, which is no
    // longer in the stack.
    EXPECT_TRUE(navigation->popToViewController(list, true).empty());
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(take(), Log {});

    // A delegate that has gone is not called.
    watcher.reset();
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(take(), (Log { "list.willDisappear", "home.willAppear", "list.didDisappear", "home.didAppear" }));
}

TEST_F(ControllerTest, WindowRootSwitchTellsBothRootsAndOnlyTheNewViewStays)
{
    auto login = screen("login");
    // The first root's own load and appearance are cleared by take() below so only the switch is
    // compared.
    window->setRootViewController(login);
    take();
    auto main = screen("main");
    window->setRootViewController(main);
    // The new root loads first, then both roots receive the usual will/did pairs within the call.
    EXPECT_EQ(take(),
        (Log { "main.viewDidLoad", "login.willDisappear", "main.willAppear", "login.didDisappear", "main.didAppear" }));
    EXPECT_FALSE(login->view()->window());
    EXPECT_EQ(main->view()->superview(), window);
    // The new root's view fills the window's bounds.
    EXPECT_EQ(main->view()->frame(), window->bounds());

    // A window not yet shown installs its root quietly and shows it when it becomes visible.
    auto hidden = UIWindow::create(UIScreen::mainScreen().bounds());
    // The hidden window loads later's view when it gets its root but holds the appearance calls
    // until makeKeyAndVisible.
    auto later = screen("later");
    hidden->setRootViewController(later);
    EXPECT_EQ(take(), Log { "later.viewDidLoad" });
    hidden->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log { "later.willAppear", "later.didAppear" }));
    EXPECT_EQ(UIWindow::keyWindow(), hidden);
}

TEST_F(ControllerTest, ModalPresentationCoversThePresenterAndCompletesAfterTheTransition)
{
    auto root = screen("root");
    window->setRootViewController(root);
    take();
    auto sheet = screen("sheet");
    int presented = 0;
    // The completion block runs once the presentation transition ends, not when
    // presentViewController returns.
    root->presentViewController(sheet, true, [&] { ++presented; });
    EXPECT_EQ(take(), (Log { "sheet.viewDidLoad", "root.willDisappear", "sheet.willAppear" }));
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);
    // Checked just before and just after UIViewController::presentationDuration, so the completion
    // count moves from 0 to 1 across the end.
    RunLoop::main().advance(UIViewController::presentationDuration - 0.01);
    EXPECT_EQ(presented, 0);
    RunLoop::main().advance(0.02);
    EXPECT_EQ(take(), (Log { "root.didDisappear", "sheet.didAppear" }));
    EXPECT_EQ(presented, 1);
    // Once covered, the presenter's view leaves the window.
    EXPECT_FALSE(root->view()->window());

    int dismissed = 0;
    // The sheet asks for its own dismissal; its presenter then appears again and gets back its
    // place in the window.
    sheet->dismissViewControllerAnimated(true, [&] { ++dismissed; });
    EXPECT_EQ(take(), (Log { "sheet.willDisappear", "root.willAppear" }));
    RunLoop::main().advance(UIViewController::presentationDuration + 0.01);
    EXPECT_EQ(take(), (Log { "sheet.didDisappear", "root.didAppear" }));
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(root->view()->window(), window);
    EXPECT_FALSE(sheet->view()->window());
}

// A container that shows its child inside its own view, as the application's tab containers do.
class EmbeddingController : public LoggingController {
public:
    // The child is stored before the view is ever asked for, so viewDidLoad finds it; the view
    // loads only when the controller is shown.
    static std::shared_ptr<EmbeddingController> create(std::shared_ptr<Log> log,
        std::shared_ptr<LoggingController> child)
    {
        std::shared_ptr<EmbeddingController> controller(new EmbeddingController(std::move(log)));
        controller->initWithNibName({}, nullptr);
        controller->child_ = std::move(child);
        return controller;
    }

    // Follows the containment order: add the child controller, put its view in, then tell it it
    // has moved to this parent.
    void viewDidLoad() override
    {
        LoggingController::viewDidLoad();
        addChildViewController(child_);
        view()->addSubview(child_->view());
        // Passes a shared pointer to this controller, as didMoveToParentViewController takes one.
        child_->didMoveToParentViewController(sharedAs<UIViewController>());
    }

private:
    explicit EmbeddingController(std::shared_ptr<Log> log)
        : LoggingController("parent", std::move(log))
    {
    }
    std::shared_ptr<LoggingController> child_;
};

TEST_F(ControllerTest, ChildrenOfAPlainControllerAppearWithItAndWhenAddedOnScreen)
{
    showTabs();
    auto list = screen("list");
    auto parent = EmbeddingController::create(log, list);
    take();
    // For each phase the parent is told before its child, and the covered screen's call comes
    // first, as the expected list shows.
    navigation->pushViewController(parent, false);
    EXPECT_EQ(take(),
        (Log { "parent.viewDidLoad", "list.viewDidLoad", "home.willDisappear", "parent.willAppear", "list.willAppear",
            "home.didDisappear", "parent.didAppear", "list.didAppear" }));

    // A child added while its parent is on screen appears as its view enters the window.
    auto page = screen("page");
    parent->addChildViewController(page);
    parent->view()->addSubview(page->view());
    EXPECT_EQ(take(), (Log { "page.viewDidLoad", "page.willAppear", "page.didAppear" }));
    // Taking the child's view out of the window is enough for it to disappear, without removing
    // the controller from its parent.
    page->view()->removeFromSuperview();
    EXPECT_EQ(take(), (Log { "page.willDisappear", "page.didDisappear" }));

    // Non-animated pop: parent and list disappear in step with home's appearance, all within the
    // call.
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(take(),
        (Log { "parent.willDisappear", "list.willDisappear", "home.willAppear", "parent.didDisappear",
            "list.didDisappear", "home.didAppear" }));
}

TEST_F(ControllerTest, NavigationBarShowsTitleItemsAndABackButtonThatPops)
{
    showTabs();
    UIDriver driver(window);
    home->setTitle(std::string("首页"));
    auto detail = screen("detail");
    detail->setTitle(std::string("送货"));
    int helpTaps = 0;
    // A right bar item whose action counts taps, found on screen by its title.
    detail->navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithTitle(std::string("帮助"),
        UIBarButtonItemStylePlain, [&](const auto&) { ++helpTaps; }));
    navigation->pushViewController(detail, false);

    // The bar's title label shows the top screen's title.
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "送货");
    ASSERT_TRUE(driver.tapText("帮助")) << driver.lastError();
    EXPECT_EQ(helpTaps, 1);

    // A back button exists only while something lies below the top screen.
    ASSERT_TRUE(navigation->navigationBar()->backButton());
    // The back tap pops, and settle() lets the pop animation finish before the checks.
    ASSERT_TRUE(driver.tap(navigation->navigationBar()->backButton())) << driver.lastError();
    ASSERT_TRUE(driver.settle()) << driver.lastError();
    EXPECT_EQ(navigation->topViewController(), home);
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "首页");
    EXPECT_FALSE(navigation->navigationBar()->backButton());
}

TEST_F(ControllerTest, BackTitleMovedOutOfSightByTheAppearanceProxyIsNotFound)
{
    // Appearance proxy settings apply to bars and items made afterwards: the back title is pushed
    // far off screen and the bar takes a red tint.
    UIBarButtonItem::appearance().setBackButtonTitlePositionAdjustment(UIOffsetMake(-2147483648.0, -2147483648.0),
        UIBarMetricsDefault);
    UINavigationBar::appearance().setBarTintColor(UIColor::rgb255(232, 76, 61));
    home = screen("home");
    home->setTitle(std::string("首页"));
    navigation = UINavigationController::create(home);
    window->setRootViewController(navigation);
    navigation->pushViewController(screen("detail"), false);
    window->updateIfNeeded();

    UIDriver driver(window);
    EXPECT_EQ(navigation->navigationBar()->barTintColor(), UIColor::rgb255(232, 76, 61))
        << "a bar made after the setting takes it";
    ASSERT_TRUE(navigation->navigationBar()->backButton());
    // The back button still carries the previous screen's title; only its position hides it from
    // the driver.
    EXPECT_EQ(navigation->navigationBar()->backButton()->titleForState(UIControlStateNormal), "首页");
    EXPECT_EQ(driver.findViewByText("首页"), nullptr) << "the back title lies far off the screen";
}

TEST_F(ControllerTest, ABackTitleThatDoesNotFitGivesWayAndTheTitleStaysCentred)
{
    // Each case gives the previous screen's title, the pushed screen's title and the back title
    // expected: the previous title when it fits, a shorter fallback when it does not, and an empty
    // title when the pushed title leaves no room at all.
    const struct {
        const char* name;
        std::string previousTitle;
        std::string title;
        std::string backShows;
    } cases[] = {
        { "short previous title", "首页", "佣金", "首页" },
        { "long previous title", "十二月份佣金明细和结算记录", "佣金明细", "返回" },
        { "title leaving no room even for 返回", "首页", "一个长得几乎占满整条导航栏的标题文字", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh navigation stack per case, installed as root, so no case inherits another's bar.
        home = screen("home");
        home->setTitle(c.previousTitle);
        navigation = UINavigationController::create(home);
        window->setRootViewController(navigation);
        auto detail = screen("detail");
        detail->setTitle(c.title);
        navigation->pushViewController(detail, false);
        window->updateIfNeeded();

        const auto bar = navigation->navigationBar();
        ASSERT_TRUE(bar->backButton());
        EXPECT_EQ(bar->backButton()->titleForState(UIControlStateNormal).value_or(""), c.backShows);
        const auto titleFrame = bar->titleLabel()->frame();
        const auto backFrame = bar->backButton()->frame();
        // Whatever the back button shows, its frame ends before the title's starts.
        EXPECT_LE(CGRectGetMaxX(backFrame), CGRectGetMinX(titleFrame)) << "the back button stays clear of the title";
        if (!c.backShows.empty()) {
            // Checked only when a back title shows; with an empty one the title may shift off
            // centre.
            EXPECT_NEAR(CGRectGetMidX(titleFrame), CGRectGetMidX(bar->bounds()), 0.5) << "centred";
        }
    }
}

TEST_F(ControllerTest, TouchesDuringATransitionOrOnAWindowThatTakesNoneAreDroppedNotKept)
{
    showTabs();
    window->updateIfNeeded();
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(20, 100, 100, 44));
    button->setTitle(std::string("佣金"), UIControlStateNormal);
    // The test owns the navigation controller for its whole length.
    button->addTarget(
        [&](const std::shared_ptr<UIControl>&) {
            ++taps;
            // The test keeps `navigation` alive for its whole length, so the reference captured
            // here is valid whenever the button fires.
            navigation->pushViewController(screen("detail"), true);
        },
        UIControlEventTouchUpInside);
    home->view()->addSubview(button);
    window->updateIfNeeded();

    UIDriver driver(window);
    ASSERT_TRUE(driver.tap(button)) << driver.lastError();
    // The first tap started an animated push, so the shared registry reports a running transition.
    ASSERT_TRUE(UIAnimationRegistry::shared().hasRunningTransition());
    // Every tap while the push runs is rejected rather than kept for later: taps stays at 1 and
    // the stack stays two deep after settling.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(driver.tap(button)) << "tap " << i + 2 << " lands while the push runs";
    ASSERT_TRUE(driver.settle()) << driver.lastError();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "one screen deep, nothing replayed";

    navigation->popViewControllerAnimated(false);
    window->updateIfNeeded();
    // With the window taking no touches the tap fails and nothing is counted; re-enabling it lets
    // the next tap through.
    window->setUserInteractionEnabled(false);
    EXPECT_FALSE(driver.tap(button));
    EXPECT_EQ(taps, 1);
    window->setUserInteractionEnabled(true);
    EXPECT_TRUE(driver.tap(button)) << driver.lastError();
    EXPECT_EQ(taps, 2);
    ASSERT_TRUE(driver.settle());
}

// A list screen: three rows, a tap on one pushes a detail screen.
class ListController : public UITableViewController {
public:
    // Sets detail_ before the table view exists, so a row tap always has a screen to push.
    static std::shared_ptr<ListController> create(std::shared_ptr<LoggingController> detail)
    {
        std::shared_ptr<ListController> controller(new ListController());
        controller->initWithStyle(UITableViewStylePlain);
        controller->detail_ = std::move(detail);
        return controller;
    }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        // Cells are reused by the "msgCell" identifier and made only when none is free.
        auto cell = tableView->dequeueReusableCellWithIdentifier("msgCell");
        if (!cell)
            cell = UITableViewCell::create(UITableViewCellStyleDefault, std::string("msgCell"));
        // Each row's text carries its row index, which is how the test finds row 1 to tap.
        cell->textLabel()->setText("公告 " + std::to_string(indexPath.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&, const NSIndexPath&) override
    {
        // Pushes the same detail screen whichever row is chosen.
        navigationController()->pushViewController(detail_, true);
    }

private:
    ListController() = default;
    std::shared_ptr<LoggingController> detail_;
};

TEST_F(ControllerTest, TableScreenSelectsARowAndClearsItWhenShownAgain)
{
    auto detail = screen("detail");
    auto list = ListController::create(detail);
    navigation = UINavigationController::create(list);
    window->setRootViewController(navigation);
    ASSERT_TRUE(list->tableView());
    // The table controller serves as its table's data source.
    EXPECT_EQ(list->tableView()->dataSource(), list);

    UIDriver driver(window);
    ASSERT_TRUE(driver.tapText("公告 1")) << driver.lastError();
    ASSERT_TRUE(driver.settle()) << driver.lastError();
    EXPECT_EQ(navigation->topViewController(), detail);
    // The tapped row stays selected while the detail screen covers the list.
    EXPECT_TRUE(list->tableView()->indexPathForSelectedRow());

    navigation->popViewControllerAnimated(false);
    // Showing the list again clears the selection.
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
}

// One layout case: whether the navigation bar is hidden or translucent, which edges the screen
// extends under, whether the stack sits in a tab bar controller, and the frame the top screen must
// get.
struct LayoutCase {
    const char* name;
    bool barHidden;
    bool barTranslucent;
    UIRectEdge edges;
    bool inTabs;
    CGRect expected;
};

class NavigationLayoutTest : public ControllerTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(NavigationLayoutTest, TopScreenFrameFollowsTheBarsAndExtendedLayout)
{
    // Each case builds its stack on the fixture's window.
    const LayoutCase& c = GetParam();
    auto top = screen("top");
    top->setEdgesForExtendedLayout(c.edges);
    auto stack = UINavigationController::create(top);
    stack->navigationBar()->setTranslucent(c.barTranslucent);
    stack->setNavigationBarHidden(c.barHidden);
    if (c.inTabs) {
        auto tabBar = UITabBarController::create();
        tabBar->setViewControllers({ stack });
        window->setRootViewController(tabBar);
    } else {
        window->setRootViewController(stack);
    }
    // Frames are set during the window's update, so the frame is read only after it.
    window->updateIfNeeded();
    EXPECT_EQ(top->view()->frame(), c.expected);
}

// On the 320×568 window, 64 is 20 for the status bar plus 44 for the navigation bar; 504 = 568 −
// 64; 455 = 504 − 49 for the tab bar; 519 = 568 − 49.
const LayoutCase layoutCases[] = {
    { "OpaqueBarStartsBelowIt", false, false, UIRectEdgeAll, false, CGRectMake(0, 64, 320, 504) },
    { "TranslucentBarIsUnderlaid", false, true, UIRectEdgeAll, false, CGRectMake(0, 0, 320, 568) },
    { "NoExtendedEdgesStartsBelowATranslucentBar", false, true, UIRectEdgeNone, false, CGRectMake(0, 64, 320, 504) },
    { "HiddenBarTakesNoRoom", true, false, UIRectEdgeNone, false, CGRectMake(0, 0, 320, 568) },
    { "TranslucentTabBarIsUnderlaid", false, false, UIRectEdgeAll, true, CGRectMake(0, 64, 320, 504) },
    { "NoExtendedEdgesStopsAboveTheTabBar", false, false, UIRectEdgeNone, true, CGRectMake(0, 64, 320, 455) },
    { "HiddenBarInTabsWithoutEdges", true, true, UIRectEdgeNone, true, CGRectMake(0, 0, 320, 519) },
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, NavigationLayoutTest, ::testing::ValuesIn(layoutCases),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Below system version 7 bars are opaque unless made translucent, so a screen starts under the
// navigation bar and ends above the tab bar; from 7 on they are translucent and underlaid.
TEST_F(ControllerTest, BarsAreOpaqueByDefaultBelowSystemVersionSeven)
{
    const struct {
        const char* version;
        bool translucent;
        CGRect expected;
    } cases[] = {
        { "6.1.3", false, CGRectMake(0, 64, 320, 455) },
        { "7.0", true, CGRectMake(0, 0, 320, 568) },
        { "8.1.2", true, CGRectMake(0, 0, 320, 568) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Only the system version changes; the rest of the device facts stay current.
        DeviceFacts facts = DeviceFacts::current();
        facts.systemVersion = c.version;
        DeviceFacts::setCurrent(facts);
        auto top = screen("top");
        auto stack = UINavigationController::create(top);
        auto tabs = UITabBarController::create();
        tabs->setViewControllers({ stack });
        // Bars are made after the version is set, so they take their default translucency from it.
        window->setRootViewController(tabs);
        window->updateIfNeeded();
        EXPECT_EQ(stack->navigationBar()->isTranslucent(), c.translucent);
        EXPECT_EQ(tabs->tabBar()->isTranslucent(), c.translucent);
        EXPECT_EQ(top->view()->frame(), c.expected);
        // Restores the real device facts after each case so the version does not leak into later
        // cases or tests.
        DeviceFacts::resetForTesting();
    }
}

// Under translucent bars the scroll view that is a screen's first subview is inset by the bars and
// rests below the top one, beside the inset the screen gave it itself; opaque or hidden bars, a
// scroll view further down, or the switch off leave the screen's own inset alone.
TEST_F(ControllerTest, AScrollViewUnderTranslucentBarsIsInsetByThem)
{
    // Cases vary the bars' translucency, the navigation bar's visibility, the adjust switch and
    // whether the scroll view is the screen's first subview; the screen's own top inset of 10 is
    // always there.
    const struct {
        const char* name;
        bool translucent;
        bool barHidden;
        bool adjusts;
        bool scrollFirst;
        UIEdgeInsets expected;
    } cases[] = {
        { "translucent bars", true, false, true, true, { 74, 0, 49, 0 } },
        { "opaque bars", false, false, true, true, { 10, 0, 0, 0 } },
        { "navigation bar hidden", true, true, true, true, { 10, 0, 49, 0 } },
        { "switched off", true, false, false, true, { 10, 0, 0, 0 } },
        { "not the first subview", true, false, true, false, { 10, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = UIViewController::create();
        if (!c.scrollFirst)
            top->view()->addSubview(UIView::create(CGRectMake(0, 0, 10, 10)));
        auto scroll = UIScrollView::create(top->view()->bounds());
        // The screen's own inset and matching offset, given before the bars add theirs.
        scroll->setContentInset({ 10, 0, 0, 0 });
        scroll->setContentOffset({ 0, -10 });
        scroll->setContentSize({ 320, 2000 });
        top->view()->addSubview(scroll);
        top->setAutomaticallyAdjustsScrollViewInsets(c.adjusts);
        auto stack = UINavigationController::create(top);
        stack->navigationBar()->setTranslucent(c.translucent);
        stack->setNavigationBarHidden(c.barHidden);
        auto tabs = UITabBarController::create();
        tabs->tabBar()->setTranslucent(c.translucent);
        tabs->setViewControllers({ stack });
        window->setRootViewController(tabs);
        window->updateIfNeeded();
        // With translucent bars the top is 74 = 64 for status and navigation bars + 10 of the
        // screen's own, and the bottom is 49 for the tab bar.
        EXPECT_EQ(scroll->contentInset(), c.expected);
        // The offset rests at the negated top inset, so the content starts just below the top bar.
        EXPECT_EQ(scroll->contentOffset().y, -c.expected.top) << "resting at the top";

        // The screen's own inset changes beside the bars', and the bars' goes when switched off.
        scroll->setContentInset({ scroll->contentInset().top + 5, 0, scroll->contentInset().bottom, 0 });
        top->setAutomaticallyAdjustsScrollViewInsets(false);
        EXPECT_EQ(scroll->contentInset(), (UIEdgeInsets { 15, 0, 0, 0 }));
    }
}

// A scroll view put first after the screen was laid out takes the bars' inset at the next layout,
// and the one it displaced gives it back.
TEST_F(ControllerTest, TheBarsInsetFollowsTheFirstSubview)
{
    auto top = UIViewController::create();
    auto first = UIScrollView::create(top->view()->bounds());
    top->view()->addSubview(first);
    auto stack = UINavigationController::create(top);
    stack->navigationBar()->setTranslucent(true);
    window->setRootViewController(stack);
    window->updateIfNeeded();
    // 64 for the status bar and the translucent navigation bar.
    EXPECT_EQ(first->contentInset().top, 64);

    auto later = UIScrollView::create(top->view()->bounds());
    // Inserted at index 0, later becomes the first subview; the inset moves only at the next
    // update.
    top->view()->insertSubview(later, 0);
    window->updateIfNeeded();
    EXPECT_EQ(later->contentInset().top, 64);
    // The displaced scroll view loses the bars' inset and keeps its own, here 0.
    EXPECT_EQ(first->contentInset().top, 0);
}

// A navigation controller that runs one transition at a time, the next waiting until the pushed
// screen has appeared; the application's serialising navigation controller works this way, told
// through the process-wide viewDidAppear hook.
class SerialNavigationController : public UINavigationController {
public:
    // Built through initWithRootViewController, so the root is on the stack before any push is
    // queued.
    static std::shared_ptr<SerialNavigationController> create(const std::shared_ptr<UIViewController>& root)
    {
        std::shared_ptr<SerialNavigationController> controller(new SerialNavigationController());
        controller->initWithRootViewController(root);
        return controller;
    }

    // Each push goes through the queue; the block holds the controller weakly so a waiting push
    // cannot keep it alive, and calls the base push directly to avoid queueing again.
    void pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated) override
    {
        std::weak_ptr<SerialNavigationController> weak = sharedAs<SerialNavigationController>();
        addTransitionBlock([weak, viewController, animated] {
            if (auto self = weak.lock())
                self->UINavigationController::pushViewController(viewController, animated);
        });
    }

    // Called with false when a pushed screen has appeared: if a push is waiting, the flag goes
    // straight back to true and the next push starts; otherwise the controller becomes free.
    void setTransitionInProgress(bool inProgress)
    {
        inProgress_ = inProgress;
        if (inProgress || waiting_.empty())
            return;
        inProgress_ = true;
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        next();
    }

private:
    SerialNavigationController() = default;

    // Runs the block at once when nothing is in progress, marking a transition as started;
    // otherwise queues it behind the others.
    void addTransitionBlock(std::function<void()> block)
    {
        if (inProgress_) {
            waiting_.push_back(std::move(block));
            return;
        }
        inProgress_ = true;
        block();
    }

    // True from a push's start until the hook reports its screen appeared.
    bool inProgress_ = false;
    // Pushes waiting their turn, run first in, first out.
    std::deque<std::function<void()>> waiting_;
};

TEST_F(ControllerTest, ViewDidAppearHookLetsASerialisingNavigationControllerQueuePushes)
{
    // The hook runs for every controller's viewDidAppear in the process; it frees the serial
    // controller before calling the original, and the previous hook is kept to be put back at the
    // end.
    auto previous = UIViewController::setViewDidAppearHook(
        [](UIViewController& controller, bool, const std::function<void()>& callOriginal) {
            if (auto serial = std::dynamic_pointer_cast<SerialNavigationController>(controller.navigationController()))
                serial->setTransitionInProgress(false);
            callOriginal();
        });
    auto root = screen("root");
    auto serial = SerialNavigationController::create(root);
    window->setRootViewController(serial);
    auto first = screen("first");
    auto second = screen("second");

    serial->pushViewController(first, true);
    serial->pushViewController(second, true);
    // root and first: the second push is queued until first has appeared.
    EXPECT_EQ(serial->viewControllers().size(), 2u) << "the second push waits for the first screen to appear";
    // 0.36 s ends the first 0.35 s push; first's appearance releases the second push, which is
    // then in its own transition.
    RunLoop::main().advance(0.36);
    EXPECT_EQ(serial->viewControllers().size(), 3u);
    EXPECT_EQ(serial->topViewController(), second);
    EXPECT_TRUE(serial->isInTransition());
    // Another 0.36 s ends the second push, and second has appeared.
    RunLoop::main().advance(0.36);
    EXPECT_FALSE(serial->isInTransition());
    EXPECT_EQ(second->appearance(), UIViewController::Appearance::Appeared);

    UIViewController::setViewDidAppearHook(std::move(previous));
}

TEST_F(ControllerTest, NothingRunsOnANavigationControllerDestroyedDuringItsTransition)
{
    std::weak_ptr<UINavigationController> weakNavigation;
    std::weak_ptr<LoggingController> weakDetail;
    {
        auto root = screen("root");
        auto stack = UINavigationController::create(root);
        window->setRootViewController(stack);
        auto detail = screen("detail");
        // The animated push is still running when the block ends, leaving the window as the only
        // owner of the stack.
        stack->pushViewController(detail, true);
        weakNavigation = stack;
        weakDetail = detail;
    }
    take();
    // The window lets go of the stack without telling it (as when the whole window goes).
    window.reset();
    EXPECT_TRUE(weakNavigation.expired());
    EXPECT_TRUE(weakDetail.expired());
    RunLoop::main().advance(1);
    // Advancing past the transition's end logs nothing: the pending transition does not call into
    // the freed controllers.
    EXPECT_EQ(take(), Log {});
}

TEST_F(ControllerTest, NothingRunsOnAPresenterDestroyedDuringItsPresentation)
{
    int completions = 0;
    {
        auto root = screen("root");
        window->setRootViewController(root);
        // The sheet is held only by the presentation, and the root only by the window.
        root->presentViewController(screen("sheet"), true, [&completions] { ++completions; });
    }
    take();
    window.reset();
    RunLoop::main().advance(1);
    // The presentation's completion never runs once the window and its presenter are gone.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(take(), Log {});
}

} // namespace
