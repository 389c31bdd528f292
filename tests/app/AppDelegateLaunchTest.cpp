/*
 * Drives the application's launch on the simulated phone that AppFixture supplies, and checks what
 * start-up leaves behind. It covers the ordered calls into the neighbouring libraries, the state
 * those libraries hold afterwards, the client description given to the login service, the global
 * bar appearance, the window's root and the lazily built tabs. Each test calls launch() first and
 * then works through the delegate held in `app`. Online reports are read back from the monitoring
 * endpoint through awaitReports. LaunchBelowEightTest overrides systemVersion() so the phone
 * starts under an older platform version, which changes the appearance the application sets.
 */
#include <gtest/gtest.h>

#include "Common/crash/CatchCrash.h"
#include "Common/net/ServiceConfig.h"
#include "QHMA/QHMA.h"
#include "app/APBaseNavigationController.h"
#include "app/LoginVC.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "modules/tasks/HomePageTableVC.h"
#include "natter/NTApi.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

// Adds a reader for the monitoring endpoint's online reports to the shared application fixture;
// LaunchBelowEightTest derives from it and changes only the system version.
class LaunchTest : public AppFixture {
protected:
    // The online reports the monitoring endpoint has received, by type, once `count` are in.
    std::vector<int> onlineReportTypes(size_t count)
    {
        std::vector<int> types;
        // Gives one entry per awaited report, in arrival order. A report without reportType yields
        // -1 instead of being skipped, so the size counts reports, not valid types.
        for (const auto& report : awaitReports("online", count))
            types.push_back(report.value("reportType", -1));
        return types;
    }
};

} // namespace

TEST_F(LaunchTest, LaunchCallsTheNeighbouringLibrariesInOrderAndShowsTheLoginScreen)
{
    launch();
    ASSERT_TRUE(app);

    // The start-up sequence as the observers record it; the fixture installs them before the
    // delegate is made. The order is Natter registration, the crash catcher, the Zodoruz OAuth
    // object, then the analytics settings. No user name is stored on this fresh device, and the
    // crash catcher's id is recorded as (null).
    const std::vector<std::string> expected = {
        std::string("registerApp:withDescription: ") + ServiceConfig::natterAppID,
        "registExceptionHandlerWithRigistId:develop: (null)",
        std::string("initWithAppId:andDelegate: ") + ServiceConfig::kwAppID,
        "setAppVersionBundle:",
        "setDebugMode:",
        "startAppID:",
        "setAppOsPlant:",
        "setAppChannel:",
        "setAppVersionBuild:",
    };
    // Becoming active after launching asks for the crash upload.
    ASSERT_GE(neighbourCalls->size(), expected.size());
    // Only the first nine calls are compared in order. Later calls may sit between them and the
    // end, as long as the last recorded call is the crash upload.
    EXPECT_EQ(std::vector<std::string>(neighbourCalls->begin(), neighbourCalls->begin() + expected.size()), expected);
    EXPECT_EQ(neighbourCalls->back(), "uploadExceptionHandler:");

    // Each library's state must agree with the arguments recorded above; both the analytics debug
    // flag and the crash catcher's develop flag must be off.
    EXPECT_EQ(NTApi::appDescription(), "禾岭通");
    EXPECT_EQ(ZodoruzOAuth::registeredAppId(), ServiceConfig::kwAppID);
    ASSERT_TRUE(app->oAuth());
    EXPECT_EQ(app->oAuth()->sessionDelegate(), std::static_pointer_cast<ZodoruzSessionDelegate>(app));
    const auto analytics = QHMA::sharedMA();
    EXPECT_EQ(analytics->appVersion(), FieldlarkApplication::shortVersion);
    EXPECT_FALSE(analytics->isDebug());
    EXPECT_EQ(analytics->projectID(), ServiceConfig::analyticsKey);
    EXPECT_EQ(analytics->osPlant(), "iphone");
    EXPECT_EQ(analytics->channel(), "qihuai");
    EXPECT_EQ(analytics->appVersionBuild(), FieldlarkApplication::bundleVersion);
    EXPECT_FALSE(CatchCrash::sharedCatchCrash()->isDevelop());

    // Launching and becoming active each report the device online. The login library sends its
    // reports on workers, so the order in which they arrive is not the order they were asked for.
    EXPECT_EQ(onlineReportTypes(2).size(), 2u);

    // The login stack must be the window's root, that window must be the application's key window,
    // and the stack's bar is hidden.
    const auto window = app->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->rootViewController(), std::static_pointer_cast<platform::UIViewController>(app->loginNav()));
    EXPECT_EQ(platform::UIApplication::sharedApplication()->keyWindow(), window);
    ASSERT_TRUE(app->loginNav());
    EXPECT_TRUE(app->loginNav()->isNavigationBarHidden());
    // The login screen has to be the top of the login stack, not just somewhere inside it.
    auto login = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->title(), "登录");
    // The tab bar exists but builds its tabs only when its view loads.
    ASSERT_TRUE(app->rootVC());
    EXPECT_FALSE(app->rootVC()->isViewLoaded());
    EXPECT_EQ(platform::UIApplication::sharedApplication()->statusBarStyle(), platform::UIStatusBarStyleLightContent);
}

TEST_F(LaunchTest, TheClientDescriptionAndBarAppearanceAreSetAsTheApplicationNeedsThem)
{
    launch();
    ASSERT_TRUE(app);
    // The client description built at launch. Its OS version echoes the fixture's systemVersion(),
    // and its screen is written as width*height.
    const auto info = app->customInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->appID(), 123);
    EXPECT_EQ(info->clientType(), "apple");
    EXPECT_EQ(info->clientOSVersion(), "8.1.2");
    EXPECT_EQ(info->appClientVer(), FieldlarkApplication::shortVersion);
    EXPECT_EQ(info->screen(), "640*1136");
    EXPECT_EQ(info->appName(), "FieldlarkManager");
    EXPECT_EQ(info->area(), "北京");
    // Only a 32-character uuid with no hyphen passes.
    ASSERT_TRUE(info->uuid());
    EXPECT_EQ(info->uuid()->size(), 32u);
    EXPECT_EQ(info->uuid()->find('-'), std::string::npos);
    // Pointer equality: the login service must hold this very description object.
    EXPECT_EQ(app->loginService()->customInfo(), info);

    // Appearance proxies are process-wide and are emptied by resetPlatformUI before each test, so
    // every value read here was set by this launch.
    const auto& bar = platform::UINavigationBar::appearance();
    // translucent is optional; comparing it with false passes only if the launch explicitly set it
    // to false, because an unset value compares unequal.
    EXPECT_EQ(bar.translucent, false);
    EXPECT_EQ(bar.tintColor, platform::UIColor::whiteColor());
    // Red 232, green 76, blue 61 out of 255, fully opaque; the tab bar's tint is checked against
    // the same colour.
    EXPECT_EQ(bar.barTintColor, platform::UIColor::colorWithRed(232 / 255.0, 76 / 255.0, 61 / 255.0, 1));
    ASSERT_TRUE(bar.titleTextAttributes);
    EXPECT_EQ(bar.titleTextAttributes->foregroundColor, platform::UIColor::whiteColor());
    ASSERT_TRUE(bar.backIndicatorImage);
    EXPECT_EQ(bar.backIndicatorImage->name(), "left_up_button");
    ASSERT_TRUE(bar.backIndicatorTransitionMaskImage);
    EXPECT_EQ(bar.backIndicatorTransitionMaskImage->name(), "left_down_button");
    EXPECT_EQ(platform::UIBarButtonItem::appearance().backButtonTitlePositionAdjustmentForBarMetrics(
                  platform::UIBarMetricsDefault),
        platform::UIOffsetMake(-2147483648.0, -2147483648.0));
}

// Each start makes a fresh installation id; the crash catcher takes the last signed-in user name.
TEST_F(LaunchTest, ASecondStartTakesTheStoredUserNameAndANewInstallationId)
{
    launch();
    ASSERT_TRUE(app);
    const auto firstUuid = app->customInfo()->uuid();
    // Writes a user name into the application's own defaults and synchronises them, so the next
    // process reads it at start-up.
    const auto defaults = phone->applicationContext(FieldlarkApplication::bundleIdentifier)->userDefaults();
    defaults->setObject("demo_promoter", "fieldlarkusername");
    defaults->synchronize();
    // Terminating ends the application's process, so the second launch starts with fresh library
    // state; the old delegate is released before launching again.
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    app.reset();

    launch();
    ASSERT_TRUE(app);
    EXPECT_EQ(CatchCrash::sharedCatchCrash()->rigistId(), "demo_promoter");
    // A new installation id on each start is the rule under test; an id persisted in defaults
    // would fail here.
    EXPECT_NE(app->customInfo()->uuid(), firstUuid);
}

TEST_F(LaunchTest, TheTabsCarryTheirTitlesAndImagesOnceTheTabBarsViewLoads)
{
    launch();
    ASSERT_TRUE(app);
    // The tabs are built only when the tab bar's view loads, and loading it also starts an update
    // check. Waiting for that check to end keeps its network work out of the later assertions and
    // out of teardown.
    loadTabBarAndAwaitUpdateCheck();
    const auto tabs = app->rootVC();
    struct Case {
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    // The four tabs in their expected order; index 0 is matched with homeNavController and index 2
    // with messageNav below.
    const Case cases[] = {
        { "首页", "home_up_button", "home_down_button" },
        { "栖槐街", "qhstreet_up", "qhstreet_down" },
        { "消息", "message_up_button", "message_down_button" },
        { "我", "mine_up_button", "mine_down_button" },
    };
    ASSERT_EQ(tabs->viewControllers().size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].title);
        auto navigation = std::dynamic_pointer_cast<APBaseNavigationController>(tabs->viewControllers()[index]);
        ASSERT_TRUE(navigation);
        // Each tab is its own navigation stack holding exactly its root screen, and that screen's
        // title must equal the tab item's title.
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(navigation->topViewController()->title(), cases[index].title);
        const auto item = navigation->tabBarItem();
        EXPECT_EQ(item->title(), cases[index].title);
        ASSERT_TRUE(item->image());
        ASSERT_TRUE(item->selectedImage());
        EXPECT_EQ(item->image()->name(), cases[index].image);
        EXPECT_EQ(item->selectedImage()->name(), cases[index].selectedImage);
        // Always-original rendering keeps each image's own colours instead of tinting it with the
        // tab bar's tint.
        EXPECT_EQ(item->image()->renderingMode(), platform::UIImageRenderingModeAlwaysOriginal);
        EXPECT_EQ(item->selectedImage()->renderingMode(), platform::UIImageRenderingModeAlwaysOriginal);
    }
    // The named accessors must point at the same stacks the tab bar shows, so code that pushes
    // through homeNavController reaches the first tab.
    EXPECT_EQ(std::static_pointer_cast<platform::UIViewController>(tabs->homeNavController()),
        tabs->viewControllers()[0]);
    EXPECT_EQ(std::static_pointer_cast<platform::UIViewController>(tabs->messageNav()), tabs->viewControllers()[2]);
    EXPECT_EQ(std::static_pointer_cast<platform::UIViewController>(tabs->homePageVC()),
        std::static_pointer_cast<platform::UINavigationController>(tabs->viewControllers()[0])->topViewController());
    EXPECT_EQ(tabs->tabBar()->tintColor(), platform::UIColor::colorWithRed(232 / 255.0, 76 / 255.0, 61 / 255.0, 1));
}

TEST_F(LaunchTest, BecomingActiveAndEnteringTheBackgroundReportOnlineAndEndEditing)
{
    launch();
    ASSERT_TRUE(app);
    // A text field on the login screen is made first responder, so the test can see whether
    // entering the background ends editing.
    auto field = platform::UITextField::create(platform::CGRectMake(10, 100, 200, 30));
    app->loginNav()->topViewController()->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());

    // Both reports, from launching and from becoming active, must be in before the home button is
    // pressed, for the ordering reason given below.
    EXPECT_EQ(onlineReportTypes(2).size(), 2u);
    // Pressing home sends the application to the background, which must resign the field and
    // produce a third online report.
    phone->pressHomeButton();
    EXPECT_FALSE(field->isFirstResponder());
    // Each report is awaited before the next is asked for: the login library builds a report from
    // its shared request state when the report's turn comes, so two asked for at once may both
    // carry the later type.
    EXPECT_EQ(onlineReportTypes(3).back(), 3);
    // Opening it again makes the application active: a fourth report of type 2, and a second crash
    // upload counted over all recorded calls.
    launch();
    EXPECT_EQ(onlineReportTypes(4).back(), 2);
    EXPECT_EQ(std::count(neighbourCalls->begin(), neighbourCalls->end(), "uploadExceptionHandler:"), 2);
}

namespace {

// Same fixture, but the simulated device reports 7.1.2, so start-up's version-dependent steps take
// their older path.
class LaunchBelowEightTest : public LaunchTest {
protected:
    std::string systemVersion() const override { return "7.1.2"; }
};

} // namespace

// Below 8 the bars keep the platform's translucency, and the application's stacks serialise their
// transitions through the hook the process entry installs.
TEST_F(LaunchBelowEightTest, BarsStayTranslucentAndStacksRunOneTransitionAtATime)
{
    launch();
    ASSERT_TRUE(app);
    // Unset rather than false: below 8 the launch never touches translucency.
    EXPECT_FALSE(platform::UINavigationBar::appearance().translucent.has_value());
    EXPECT_EQ(app->customInfo()->clientOSVersion(), "7.1.2");

    // Puts a pin into the login library's state and then logs in, so the tab bar and its home
    // stack exist.
    app->loginService()->a2Info()->setPin(std::string("demo_promoter"));
    app->fieldlarkLogin();
    const auto home = std::dynamic_pointer_cast<APBaseNavigationController>(app->rootVC()->homeNavController());
    ASSERT_TRUE(home);
    // Two pushes back to back: the second must wait while the first animates, which leaves exactly
    // one transition queued.
    app->rootVC()->pushDeliveryVC();
    app->rootVC()->pushPickupVC();
    EXPECT_EQ(home->waitingTransitionCount(), 1u);
    // Ten transition durations on the virtual clock give both pushes time to finish.
    for (int step = 0; step < 10; ++step)
        platform::RunLoop::main().advance(platform::UINavigationController::transitionDuration);
    // Three screens (root, delivery, pickup), with no transition still running.
    EXPECT_EQ(home->viewControllers().size(), 3u);
    EXPECT_FALSE(home->isTransitionInProgress());
}
