/*
 * Exercises the simulated phone: the order of lifecycle callbacks, how URLs are routed between
 * installed applications and to system handlers, and which state belongs to one application (user
 * defaults, windows, status bar, the shared application) and which is shared (named pasteboards,
 * keychain). Every test runs on the PhoneTest fixture, which supplies the phone, a shared event
 * log, a temporary folder, runUntil and installTestApplication. Delegate calls are logged as
 * "Name:event", and in every expected log each one is followed by its "Name:N:" notification
 * entry. A switch to another application is queued on the main run loop, so tests drive the loop
 * with runUntil or RunLoop::main().runPending() before they check the result.
 */
#include <gtest/gtest.h>

#include "counterparts/mall/ShoppingApplication.h"
#include "platform/device/Device.h"
#include "platform/device/SSKeychain.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/phone/PhoneTestSupport.h"

using namespace platform;
using fieldlark::test::EventLog;
using fieldlark::test::PhoneTest;
using fieldlark::test::TestApplicationDelegate;

namespace {

// Bundle identifiers reused by most tests; several tests install and delete the same identifier
// more than once.
constexpr char First[] = "com.test.first";
constexpr char Second[] = "com.test.second";

// Parses a URL and records a non-fatal failure naming the text if parsing gives null, but still
// returns the result so the calling test keeps running.
std::shared_ptr<NSURL> url(const std::string& text)
{
    auto made = NSURL::URLWithString(text);
    EXPECT_TRUE(made) << text;
    return made;
}

} // namespace

// The exchange the Natter and KW libraries make: the first application leaves an item on a named
// pasteboard and opens the second; the second reads it and answers through the first's scheme.
TEST_F(PhoneTest, TwoApplicationsExchangeThroughSchemesAndAPasteboardInThePlatformsOrder)
{
    // First registers its scheme in mixed case, while the second application later replies on
    // "firstapp", so the reply only reaches First because scheme matching ignores case.
    auto first = installTestApplication(First, "A", { "FirstApp" });
    // A shared holder, captured by value in the factory, that the factory fills when the phone
    // launches the second application; the test reads the delegate through it after the exchange.
    auto second = std::make_shared<std::shared_ptr<TestApplicationDelegate>>();
    // Stays empty unless the second application finds the named pasteboard and reads the item from
    // it.
    std::optional<nlohmann::json> itemSeenBySecond;
    bool answered = false;

    ASSERT_TRUE(phone->launchApplication(First));
    auto firstApplication = phone->application(First);
    ASSERT_TRUE(firstApplication);
    // Launching makes First the shared application, so platform calls made from here on act in
    // First's context.
    EXPECT_EQ(UIApplication::sharedApplication(), firstApplication);
    EXPECT_EQ(firstApplication->applicationState(), UIApplicationStateActive);

    // The item is written with create set to true; the second application asks with create set to
    // false, so it sees the item only if named pasteboards are shared between applications.
    UIPasteboard::pasteboardWithName("fieldlark.test.exchange", true)
        ->setValue({ { "message", "hello" }, { "count", 2 } }, "content");
    // Written into First's defaults; the second application must not see it, and it must still be
    // there once First is back in front.
    NSUserDefaults::standardUserDefaults()->setObject("first", "owner");
    (*first)->onOpenURL = [&](auto&, auto&, auto&) { answered = true; };
    // Cleared so the expected log starts with the switch itself, not with First's launch.
    log->clear();

    // The second application is made on launch; its script is set through the install's factory.
    ASSERT_TRUE(phone
                    ->installApplication(fieldlark::test::testApplication(Second, { "secondapp" },
                        [&, log = log, second] {
                            auto made = std::make_shared<TestApplicationDelegate>("B", log);
                            // Runs inside the second application's context, so sharedApplication
                            // must be the second application, and its openURL reply is queued just
                            // as First's request was.
                            made->onOpenURL = [&](const std::shared_ptr<UIApplication>& application, auto&, auto&) {
                                auto board = UIPasteboard::pasteboardWithName("fieldlark.test.exchange", false);
                                if (board)
                                    itemSeenBySecond = board->valueForPasteboardType("content");
                                // Each application has its own user defaults.
                                EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("owner"));
                                EXPECT_EQ(UIApplication::sharedApplication(), application);
                                EXPECT_TRUE(application->openURL(NSURL::URLWithString("firstapp://reply?ok=1")));
                            };
                            *second = made;
                            return made;
                        }))
                    .hasValue());

    // The scheme was registered as "secondapp", so the upper-case form is accepted.
    EXPECT_TRUE(firstApplication->canOpenURL(url("SECONDAPP://anything")));
    // openURL returns true at once, while the switch itself only happens when the run loop runs.
    ASSERT_TRUE(firstApplication->openURL(url("secondapp://share?text=hi")));
    // Nothing switches before the opener's code has returned to the loop.
    EXPECT_TRUE(log->empty());
    // The loop has to run far enough for both switches: to the second application and back to
    // First, which must end up active in front.
    ASSERT_TRUE(runUntil([&] {
        return answered && phone->frontApplicationIdentifier() == First
            && firstApplication->applicationState() == UIApplicationStateActive;
    }));

    ASSERT_TRUE(itemSeenBySecond);
    EXPECT_EQ(*itemSeenBySecond, (nlohmann::json { { "message", "hello" }, { "count", 2 } }));
    // The second application was not running, so it receives the URL and the opener's identifier
    // in its launch options.
    EXPECT_EQ((*second)->launchOptions.value(UIApplicationLaunchOptionsURLKey, ""), "secondapp://share?text=hi");
    EXPECT_EQ((*second)->launchOptions.value(UIApplicationLaunchOptionsSourceApplicationKey, ""), First);
    // First resigns and enters the background before B launches. B gets the URL between
    // didFinishLaunching and didBecomeActive. Going back, A is resumed with willEnterForeground
    // instead of being relaunched, and the reply names B as its source.
    const EventLog expected = {
        "A:willResignActive",
        "A:N:WillResignActive",
        "A:didEnterBackground",
        "A:N:DidEnterBackground",
        "B:didFinishLaunching",
        "B:N:DidFinishLaunching",
        "B:openURL secondapp://share?text=hi from com.test.first",
        "B:didBecomeActive",
        "B:N:DidBecomeActive",
        "B:willResignActive",
        "B:N:WillResignActive",
        "B:didEnterBackground",
        "B:N:DidEnterBackground",
        "A:willEnterForeground",
        "A:N:WillEnterForeground",
        "A:openURL firstapp://reply?ok=1 from com.test.second",
        "A:didBecomeActive",
        "A:N:DidBecomeActive",
    };
    EXPECT_EQ(*log, expected);
    // Leaving the front sends the second application to the background; it is not terminated.
    EXPECT_EQ(phone->application(Second)->applicationState(), UIApplicationStateBackground);
    // The current context follows the front application, and First's defaults show that its state
    // came back with it.
    EXPECT_EQ(ApplicationContext::current(), phone->applicationContext(First));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("owner"), "first");
}

TEST_F(PhoneTest, LaunchFromTheHomeScreenAndTheOtherTransitionsFollowThePlatformsOrder)
{
    installTestApplication(First, "A", {});
    // Each case is a step acting on the phone, with the events that step alone must log.
    const struct {
        const char* name;
        std::function<void(SimulatedPhone&)> act;
        EventLog expected;
    } cases[] = {
        { "launch", [](SimulatedPhone& p) { p.launchApplication(First); },
            { "A:didFinishLaunching", "A:N:DidFinishLaunching", "A:didBecomeActive", "A:N:DidBecomeActive" } },
        { "memory warning", [](SimulatedPhone& p) { p.simulateMemoryWarning(); },
            { "A:didReceiveMemoryWarning", "A:N:DidReceiveMemoryWarning" } },
        { "home button", [](SimulatedPhone& p) { p.pressHomeButton(); },
            { "A:willResignActive", "A:N:WillResignActive", "A:didEnterBackground", "A:N:DidEnterBackground" } },
        { "memory warning with nothing in front", [](SimulatedPhone& p) { p.simulateMemoryWarning(); }, {} },
        { "back from the home screen", [](SimulatedPhone& p) { p.launchApplication(First); },
            { "A:willEnterForeground", "A:N:WillEnterForeground", "A:didBecomeActive", "A:N:DidBecomeActive" } },
        { "launch while in front", [](SimulatedPhone& p) { p.launchApplication(First); }, {} },
        { "terminate in front", [](SimulatedPhone& p) { p.terminateApplication(First); },
            { "A:willResignActive", "A:N:WillResignActive", "A:didEnterBackground", "A:N:DidEnterBackground",
                "A:willTerminate", "A:N:WillTerminate" } },
        { "launch after terminate", [](SimulatedPhone& p) { p.launchApplication(First); },
            { "A:didFinishLaunching", "A:N:DidFinishLaunching", "A:didBecomeActive", "A:N:DidBecomeActive" } },
    };
    // The cases run in order on one phone, so each step's expected log depends on the state
    // earlier steps left: a memory warning with nothing in front logs nothing, launching an
    // application already in front logs nothing, and terminating goes through resign and
    // background before willTerminate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each step means only that step's events are compared; SCOPED_TRACE names
        // the case that failed.
        log->clear();
        c.act(*phone);
        EXPECT_EQ(*log, c.expected);
    }
}

TEST_F(PhoneTest, UnregisteredSchemesAreRefusedAndSystemHandlersRecordWhatTheyAreAsked)
{
    installTestApplication(First, "A", { "firstapp" });
    ASSERT_TRUE(phone->launchApplication(First));
    const auto application = phone->application(First);
    log->clear();

    // An unregistered scheme, a null URL and a relative URL with no scheme are all refused.
    EXPECT_FALSE(application->canOpenURL(url("nosuchapp://x")));
    EXPECT_FALSE(application->openURL(url("nosuchapp://x")));
    EXPECT_FALSE(application->openURL(nullptr));
    EXPECT_FALSE(application->openURL(url("relative/path")));

    // Each system scheme is paired with the handler expected to record it.
    const struct {
        const char* address;
        SystemHandler handler;
    } system[] = {
        { "tel://10086", SystemHandler::Dialler },
        { "https://m.example.test/item/1.html", SystemHandler::Browser },
        { "itms-services://?action=download-manifest&url=https://update.test/getPlist/x.action",
            SystemHandler::Installer },
    };
    for (const auto& c : system) {
        SCOPED_TRACE(c.address);
        EXPECT_TRUE(application->canOpenURL(url(c.address)));
        EXPECT_TRUE(application->openURL(url(c.address)));
        // One request per handler in each round shows that each of the three addresses reached a
        // different handler, and that the caller was recorded as its source.
        const auto recorded = phone->systemURLRequests(c.handler);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].URL, c.address);
        EXPECT_EQ(recorded[0].sourceApplication, std::optional<std::string>(First));
    }
    // Running the loop afterwards shows that no switch was queued by a system handler.
    RunLoop::main().runPending();
    // The caller stays in front: system handlers only record.
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(application->applicationState(), UIApplicationStateActive);
    // Without a handler argument the requests of all handlers are returned: three, one per
    // address.
    EXPECT_EQ(phone->systemURLRequests().size(), 3u);
}

TEST_F(PhoneTest, TheDelegatesOpenURLFormDecidesWhichEntryPointIsCalled)
{
    using Form = TestApplicationDelegate::OpenURLForm;
    const struct {
        const char* name;
        Form form;
        std::string expected;
    } cases[] = {
        { "four-argument form", Form::FourArguments, "B:openURL target://x from (none)" },
        { "two-argument form only", Form::TwoArguments, "B:handleOpenURL target://x" },
        { "both: the four-argument form wins", Form::Both, "B:openURL target://x from (none)" },
        { "neither", Form::None, "" },
    };
    // Each case installs Second again with a different openURL form and deletes it at the end, so
    // every case starts from a fresh launch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installTestApplication(Second, "B", { "target" }, c.form);
        log->clear();
        // Opened by the phone with no source application, which the log shows as "(none)".
        ASSERT_TRUE(phone->openURL(url("target://x"), std::nullopt));
        ASSERT_TRUE(runUntil([&] { return phone->frontApplicationIdentifier() == Second; }));
        // The expected log is the plain launch, with the URL call, if any, placed between
        // didFinishLaunching and didBecomeActive; with neither form the launch still goes ahead,
        // only without a URL call.
        EventLog expected = { "B:didFinishLaunching", "B:N:DidFinishLaunching" };
        if (!c.expected.empty())
            expected.push_back(c.expected);
        expected.insert(expected.end(), { "B:didBecomeActive", "B:N:DidBecomeActive" });
        EXPECT_EQ(*log, expected);
        ASSERT_TRUE(phone->deleteApplication(Second).hasValue());
    }
}

TEST_F(PhoneTest, TheFirstApplicationInstalledWinsASchemeMatchedWithoutRegardToCase)
{
    installTestApplication(First, "A", { "Shared" });
    // Both applications register "shared" in different case; the one installed first keeps it,
    // while "onlysecond" goes to Second.
    installTestApplication(Second, "B", { "shared", "onlysecond" });
    EXPECT_EQ(phone->applicationForURLScheme("SHARED"), std::optional<std::string>(First));
    EXPECT_EQ(phone->applicationForURLScheme("OnlySecond"), std::optional<std::string>(Second));
    // "tel" goes to a system handler, so no installed application is returned for it.
    EXPECT_EQ(phone->applicationForURLScheme("tel"), std::nullopt);

    // Installs the shopping counterpart, which records each URL it is opened with.
    auto shopping = counterparts::installShoppingApplication(*phone);
    ASSERT_TRUE(shopping.hasValue());
    ASSERT_TRUE(phone->openURL(url("openApp.qhMobile://"), std::nullopt));
    // The counterpart is launched by the URL, so the test waits until it has recorded one and then
    // checks that it is in front.
    ASSERT_TRUE(runUntil([&] { return !shopping.value()->openedURLs.empty(); }));
    EXPECT_EQ(shopping.value()->openedURLs[0].URL, "openApp.qhMobile://");
    EXPECT_EQ(phone->frontApplicationIdentifier(),
        std::optional<std::string>(counterparts::ShoppingApplicationBundleIdentifier));
}

TEST_F(PhoneTest, UserDefaultsGoWithTheApplicationWhileKeychainItemsStay)
{
    installTestApplication(First, "A", {});
    ASSERT_TRUE(phone->launchApplication(First));
    // Written into the defaults of the running application, while the keychain item goes into
    // store that the phone keeps when an application is deleted.
    NSUserDefaults::standardUserDefaults()->setObject("remembered", "fieldlarkusername");
    ASSERT_TRUE(SSKeychain::setPassword("ticket-1", "com.QH.KPLoginService", "KPLoginTGT"));

    // Across a relaunch the defaults stay: ending the process saves them.
    phone->terminateApplication(First);
    ASSERT_TRUE(phone->launchApplication(First));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("fieldlarkusername"), "remembered");

    // Deleting drops the process and the installation together, so the application is gone and no
    // longer installed.
    ASSERT_TRUE(phone->deleteApplication(First).hasValue());
    EXPECT_FALSE(phone->isApplicationInstalled(First));
    EXPECT_FALSE(phone->application(First));
    installTestApplication(First, "A", {});
    ASSERT_TRUE(phone->launchApplication(First));
    // A fresh install starts with empty defaults, but the keychain item set before the deletion is
    // still there.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("fieldlarkusername"));
    EXPECT_EQ(SSKeychain::passwordForService("com.QH.KPLoginService", "KPLoginTGT"), "ticket-1");
}

TEST_F(PhoneTest, AnApplicationThatExitsLosesItsProcessWithoutFurtherCalls)
{
    auto delegate = installTestApplication(First, "A", {});
    ASSERT_TRUE(phone->launchApplication(First));
    // The weak pointer, together with the reset of the test's own reference on the next line,
    // shows whether the phone lets go of the delegate once the process ends.
    std::weak_ptr<TestApplicationDelegate> exited = *delegate;
    delegate->reset();
    log->clear();

    // The exit is only queued: the process stays until the loop runs, and then it ends with no
    // lifecycle callbacks at all.
    platform::exit(0);
    // The exit is called from the application's own code, which must be able to return.
    EXPECT_TRUE(phone->application(First));
    RunLoop::main().runPending();
    EXPECT_FALSE(phone->application(First));
    EXPECT_TRUE(exited.expired());
    EXPECT_TRUE(log->empty());

    // Launching after an exit is a fresh launch, starting with didFinishLaunching.
    ASSERT_TRUE(phone->launchApplication(First));
    EXPECT_EQ(log->front(), "A:didFinishLaunching");
}

TEST_F(PhoneTest, ASwitchPendingWhenThePhoneGoesDoesNothing)
{
    installTestApplication(First, "A", {});
    installTestApplication(Second, "B", { "secondapp" });
    ASSERT_TRUE(phone->launchApplication(First));
    // Queues a switch to the second application, which runs only when the loop runs.
    ASSERT_TRUE(phone->application(First)->openURL(url("secondapp://x")));
    log->clear();
    // Destroying the phone before the loop runs leaves a queued switch that must log nothing once
    // the loop does run.
    phone.reset();
    RunLoop::main().runPending();
    EXPECT_TRUE(log->empty());
}

TEST_F(PhoneTest, EachApplicationKeepsItsOwnWindowsAndGetsItsKeyWindowBack)
{
    std::shared_ptr<UIWindow> firstWindow, secondWindow;
    auto first = installTestApplication(First, "A", {});
    ASSERT_TRUE(phone
                    ->installApplication(fieldlark::test::testApplication(Second, { "secondapp" },
                        [&, log = log] {
                            auto made = std::make_shared<TestApplicationDelegate>("B", log);
                            // The window is made in the launch handler so that it is created in
                            // the second application's context.
                            made->onLaunch = [&](auto&) {
                                secondWindow = UIWindow::create(CGRectMake(0, 0, 320, 568));
                                secondWindow->makeKeyAndVisible();
                            };
                            return made;
                        }))
                    .hasValue());

    ASSERT_TRUE(phone->launchApplication(First));
    firstWindow = UIWindow::create(CGRectMake(0, 0, 320, 568));
    firstWindow->makeKeyAndVisible();
    const auto firstApplication = phone->application(First);
    EXPECT_EQ(firstApplication->keyWindow(), firstWindow);

    ASSERT_TRUE(firstApplication->openURL(url("secondapp://x")));
    ASSERT_TRUE(runUntil([&] { return phone->frontApplicationIdentifier() == Second; }));
    const auto secondApplication = phone->application(Second);
    // The global key window follows the front application.
    EXPECT_EQ(UIWindow::keyWindow(), secondWindow);
    EXPECT_EQ(secondApplication->keyWindow(), secondWindow);
    // Each application lists only the windows made in its own context.
    EXPECT_EQ(secondApplication->windows(), std::vector<std::shared_ptr<UIWindow>> { secondWindow });
    EXPECT_EQ(firstApplication->windows(), std::vector<std::shared_ptr<UIWindow>> { firstWindow });

    // launchApplication switches back to First at once, without the loop, and First gets its own
    // key window back.
    ASSERT_TRUE(phone->launchApplication(First));
    EXPECT_EQ(UIWindow::keyWindow(), firstWindow);
    EXPECT_EQ(firstApplication->keyWindow(), firstWindow);
}

// The bar keeps the style the application asks for where it reads, and takes the other where the
// screen under it would hide it: light over the white login screen would be white on white.
TEST_F(PhoneTest, TheStatusBarsStyleFollowsTheScreenAndKeepsTheAskedStyleWhereItReads)
{
    installTestApplication(First, "A", {});
    ASSERT_TRUE(phone->launchApplication(First));
    const auto application = phone->application(First);
    // The white window is the screen seen under the bar wherever the top view has no colour.
    const auto window = UIWindow::create(CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    // A view covering the top 64 points, whose colour is the screen under the status bar.
    const auto top = UIView::create(CGRectMake(0, 0, 320, 64));
    window->addSubview(top);
    const struct {
        const char* name;
        UIStatusBarStyle asked;
        std::optional<UIColor> screen; // under the bar; the window is white
        UIStatusBarStyle shown;
    } cases[] = {
        { "light over a white screen turns dark", UIStatusBarStyleLightContent, std::nullopt, UIStatusBarStyleDefault },
        { "light over the red bar stays light", UIStatusBarStyleLightContent, UIColor::rgb255(232, 76, 61),
            UIStatusBarStyleLightContent },
        { "dark over the red bar stays dark", UIStatusBarStyleDefault, UIColor::rgb255(232, 76, 61),
            UIStatusBarStyleDefault },
        { "dark over a black screen turns light", UIStatusBarStyleDefault, UIColor::blackColor(),
            UIStatusBarStyleLightContent },
        { "dark over a white screen stays dark", UIStatusBarStyleDefault, UIColor::whiteColor(),
            UIStatusBarStyleDefault },
    };
    window->setBackgroundColor(UIColor::whiteColor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With nullopt the top view has no colour, so the white window shows through it.
        top->setBackgroundColor(c.screen);
        application->setStatusBarStyle(c.asked);
        EXPECT_EQ(application->statusBarStyle(), c.asked) << "the asked style is kept as asked";
        // The shown style switches only where the asked one would not read against the screen: the
        // red bar suits both styles, so either is kept there.
        EXPECT_EQ(application->shownStatusBarStyle(), c.shown);
    }
}

TEST_F(PhoneTest, WithoutAPhoneContextTheSharedApplicationStandsAloneAndActive)
{
    // Made with a null phone argument, inside the fixture's temporary folder.
    auto made = ApplicationContext::create(folder.path() / "standalone", nullptr);
    ASSERT_TRUE(made.hasValue());
    auto context = std::move(made).value();
    std::weak_ptr<UIApplication> standalone;
    {
        // The scope makes the context current until the block ends, so sharedApplication belongs
        // to it.
        ApplicationContext::Scope scope(context);
        const auto application = UIApplication::sharedApplication();
        standalone = application;
        EXPECT_EQ(UIApplication::sharedApplication(), application);
        EXPECT_EQ(application->applicationState(), UIApplicationStateActive);
        EXPECT_FALSE(application->delegate());
        application->setStatusBarStyle(UIStatusBarStyleLightContent);
        // Ignoring interaction events is counted: after two begins, one end still leaves events
        // ignored, and a second end is needed.
        application->beginIgnoringInteractionEvents();
        application->beginIgnoringInteractionEvents();
        application->endIgnoringInteractionEvents();
        EXPECT_TRUE(application->isIgnoringInteractionEvents());
        application->endIgnoringInteractionEvents();
        EXPECT_FALSE(application->isIgnoringInteractionEvents());
        // It opens URLs on the phone the process runs.
        EXPECT_TRUE(application->openURL(url("tel://10010")));
        EXPECT_EQ(phone->systemURLRequests(SystemHandler::Dialler).size(), 1u);
    }
    // Outside the scope, sharedApplication no longer returns the stand-alone application.
    EXPECT_NE(UIApplication::sharedApplication(), standalone.lock());
    // The stand-alone application goes with its context.
    context.reset();
    (void)UIApplication::sharedApplication();
    // Only the context held the stand-alone application, so releasing the context lets the weak
    // pointer expire.
    EXPECT_TRUE(standalone.expired());
}
