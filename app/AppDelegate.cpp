/*
 * The application delegate sets up the login client, the NTApi and KWApiInterface libraries, crash
 * capture and the analytics facade at launch, builds the window, and reports each lifecycle change
 * to the login service. The window's root is either the login stack or the main tab bar, switched
 * by setRootViewController; fieldlarkLogin loads the stores before showing the tab bar, and
 * fieldlarkLogout stops message listening first. Opened URLs are routed to one of the two
 * libraries. Delivery and pickup messages raise tagged banners, and tapping a banner opens the
 * matching screen.
 */
#include "app/AppDelegate.h"

#include <climits>

#include "Common/CurrentServerTimeManager.h"
#include "Common/crash/CatchCrash.h"
#include "Common/net/ServiceConfig.h"
#include "Common/stores/DeliveryDBManager.h"
#include "Common/stores/MessageManager.h"
#include "Common/stores/PickupReceiverManager.h"
#include "QHMA/QHMA.h"
#include "app/APBaseNavigationController.h"
#include "app/LoginVC.h"
#include "app/MainTabBarVC.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "modules/promoter/web/NatterShareSuccess.h"
#include "modules/tasks/MsgVC.h"
#include "modules/tasks/PickupVC.h"
#include "natter/NTApi.h"
#include "natter/requests/BaseResp.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace {

// These codes go to reportOnlineType at launch, on activation and on entering the background.
constexpr uint8_t kOnlineLaunch = 1;
constexpr uint8_t kOnlineBecameActive = 2;
constexpr uint8_t kOnlineEnteredBackground = 3;

// Gives nothing when the key is missing or its value is not a string; a numeric entry, for
// example, gives nothing.
std::optional<std::string> infoText(const char* key)
{
    auto value = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// The components are 0–255 values divided by 255.0, so 232 becomes about 0.91.
platform::UIColor accentRed() { return platform::UIColor::colorWithRed(232 / 255.0, 76 / 255.0, 61 / 255.0, 1); }

} // namespace

std::shared_ptr<AppDelegate> AppDelegate::create()
{
    std::shared_ptr<AppDelegate> delegate(new AppDelegate());
    delegate->init();
    return delegate;
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::init()
{
    // This must come first: the login service is built from customInfo_.
    initCustomInfo();
    loginService_ = KPLoginClientService::initWithCustomInfo(customInfo_);
    loginService_->setCustomInfo(customInfo_);
    loginService_->setIsDevelop(false);
}

void AppDelegate::initCustomInfo()
{
    auto info = KPLoginCustomInfo::create();
    info->setAppID(123);
    info->setClientType("apple");
    info->setClientOSVersion(platform::UIDevice::currentDevice().systemVersion());
    info->setAppClientVer(infoText("CFBundleShortVersionString"));
    info->setScreen("640*1136");
    info->setAppName("FieldlarkManager");
    info->setArea("北京");
    // A new UUID is made on every start, without dashes.
    info->setUuid(platform::NSUUID::UUID().UUIDStringWithoutDashes());
    customInfo_ = std::move(info);
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>& application,
    const nlohmann::json& /*launchOptions*/)
{
    // The launch is reported before any library or window is set up.
    loginService_->reportOnlineType(kOnlineLaunch);
    NTApi::registerAppWithDescription(std::string(ServiceConfig::natterAppID), std::string("禾岭通"));
    startCatchCrash();
    // The delegate registers itself, so the zodoruzDid… callbacks below come here.
    oAuth_ = ZodoruzOAuth::initWithAppId(std::string(ServiceConfig::kwAppID),
        std::static_pointer_cast<ZodoruzSessionDelegate>(sharedAs<AppDelegate>()));
    initQHMAT();

    // The window must exist first, because setRootViewController does nothing while window_ is
    // null.
    window_ = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
    auto login = LoginVC::create();
    login->setTitle(std::string("登录"));
    loginNav_ = APBaseNavigationController::create(login);
    loginNav_->setNavigationBarHidden(true);
    // The tab bar is built now, though hidden, so that login, badge updates and banner taps can
    // use rootVC_.
    rootVC_ = MainTabBarVC::create();
    // There is no automatic login: every start shows the login screen.
    setRootViewController(rootLogin);

    // With a null application, the status bar style is left as it is.
    if (application)
        application->setStatusBarStyle(platform::UIStatusBarStyleLightContent);
    applyBarAppearance();

    window_->setBackgroundColor(platform::UIColor::whiteColor());
    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::applyBarAppearance()
{
    auto& bar = platform::UINavigationBar::appearance();
    // The bar is made opaque only from version 8 on; below that, translucency keeps the platform
    // default.
    if (platform::UIDevice::currentDevice().systemVersionIsAtLeast(8))
        bar.setTranslucent(false);
    bar.setTintColor(platform::UIColor::whiteColor());
    bar.setBarTintColor(accentRed());
    platform::NSTextAttributes title;
    title.foregroundColor = platform::UIColor::whiteColor();
    bar.setTitleTextAttributes(title);
    bar.setBackIndicatorImage(platform::UIImage::imageNamed("left_up_button"));
    bar.setBackIndicatorTransitionMaskImage(platform::UIImage::imageNamed("left_down_button"));
    // Moves every back button's title out of sight.
    platform::UIBarButtonItem::appearance().setBackButtonTitlePositionAdjustment(platform::UIOffsetMake(INT_MIN,
                                                                                     INT_MIN),
        platform::UIBarMetricsDefault);
}

void AppDelegate::initQHMAT()
{
    QHMA::setAppVersionBundle(infoText("CFBundleShortVersionString"));
    QHMA::setDebugMode(false);
    QHMA::startAppID(std::string(ServiceConfig::analyticsKey));
    QHMA::setAppOsPlant(std::string("iphone"));
    QHMA::setAppChannel(std::string("qihuai"));
    QHMA::setAppVersionBuild(infoText("CFBundleVersion"));
}

void AppDelegate::startCatchCrash()
{
    // Crash capture registers under the user name saved in the defaults, which may be absent.
    const auto userName = platform::NSUserDefaults::standardUserDefaults()->stringForKey("fieldlarkusername");
    CatchCrash::sharedCatchCrash()->registExceptionHandlerWithRigistId(userName, false);
}

void AppDelegate::applicationDidBecomeActive(const std::shared_ptr<platform::UIApplication>& /*application*/)
{
    loginService_->reportOnlineType(kOnlineBecameActive);
    // Waiting crash reports are uploaded on every activation; the outcome is only logged.
    CatchCrash::sharedCatchCrash()->uploadExceptionHandler(
        [](bool accepted) { platform::NSLog(accepted ? "upLoadCatchCrashSuccess" : "upLoadCatchCrashFail"); });
}

void AppDelegate::applicationDidEnterBackground(const std::shared_ptr<platform::UIApplication>& /*application*/)
{
    loginService_->reportOnlineType(kOnlineEnteredBackground);
    // Passing true forces any keyboard to close, even if a field refuses.
    if (window_)
        window_->endEditing(true);
}

void AppDelegate::applicationWillResignActive(const std::shared_ptr<platform::UIApplication>&) { }
void AppDelegate::applicationWillEnterForeground(const std::shared_ptr<platform::UIApplication>&) { }
void AppDelegate::applicationWillTerminate(const std::shared_ptr<platform::UIApplication>&) { }

void AppDelegate::fieldlarkLogin()
{
    // The stores load before the tab bar is shown, and the first tab is selected on every login.
    initFieldlarkData();
    setRootViewController(rootMainTabBar);
    rootVC_->setSelectedIndex(0);
}

void AppDelegate::initFieldlarkData()
{
    // Server time is set up first, before any store loads.
    CurrentServerTimeManager::sharedCurrentServerTimeManager()->initCurrentPinTime();
    // The stores take their store time from the record bound just above.
    if (ServiceConfig::current().isDeliveryAndPickupEnabled()) {
        // The delivery and pickup stores load only when the service configuration enables them;
        // messages load either way.
        DeliveryDBManager::sharedDeliveryDBManager()->initDeliveryData();
        PickupReceiverManager::sharedPickupReceiverManager()->initPickupData();
    }
    MessageManager::sharedMessageManager()->initMessageData();
}

void AppDelegate::fieldlarkLogout()
{
    // Listening stops before the service logs out, and the tab badge is zeroed before the login
    // stack replaces the tab bar.
    stopMessageListening();
    loginService_->logout();
    rootVC_->showUnreadMessageBadge(0);
    setRootViewController(rootLogin);
}

void AppDelegate::stopMessageListening() { MessageManager::sharedMessageManager()->stopMessageRequest(); }

// Any choice other than the two known ones leaves the root unchanged.
void AppDelegate::setRootViewController(long choice)
{
    if (!window_)
        return;
    if (choice == rootMainTabBar)
        window_->setRootViewController(rootVC_);
    else if (choice == rootLogin)
        window_->setRootViewController(loginNav_);
}

std::shared_ptr<platform::UIViewController> AppDelegate::visibleViewControllerOfSelectedTab() const
{
    if (!rootVC_)
        return nullptr;
    // Only a navigation stack in the selected tab gives a visible screen; any other kind of tab
    // gives nothing.
    auto navigation = std::dynamic_pointer_cast<platform::UINavigationController>(rootVC_->selectedViewController());
    return navigation ? navigation->visibleViewController() : nullptr;
}

void AppDelegate::showUnreadMessage(long count)
{
    // The message screen's own badge is refreshed only when it is on screen; the tab badge is
    // always set.
    if (auto messages = std::dynamic_pointer_cast<MsgVC>(visibleViewControllerOfSelectedTab()))
        messages->refreshNavBarBadgeNume();
    rootVC_->showUnreadMessageBadge(count);
}

bool AppDelegate::applicationHandleOpenURL(const std::shared_ptr<platform::UIApplication>& /*application*/,
    const std::shared_ptr<platform::NSURL>& url)
{
    // The shopping application's answers need nothing from either library.
    if (url && platform::NSString::hasPrefix(url->absoluteString(), ServiceConfig::shoppingApplicationURL))
        return true;
    // Every other URL, including a null one, goes to the library router.
    return routeOpenURL(url);
}

bool AppDelegate::applicationOpenURL(const std::shared_ptr<platform::UIApplication>& /*application*/,
    const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& /*sourceApplication*/,
    const nlohmann::json& /*annotation*/)
{
    return routeOpenURL(url);
}

bool AppDelegate::routeOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto self = sharedAs<AppDelegate>();
    // URLs starting with "nt" go to NTApi and its answer is returned; all others go to
    // KWApiInterface and count as handled whatever it does.
    if (url && platform::NSString::hasPrefix(url->absoluteString(), "nt"))
        return NTApi::handleOpenURL(url, std::static_pointer_cast<NTApiDelegate>(self));
    KWApiInterface::handleOpenURL(url, std::static_pointer_cast<KWApiInterfaceDelegate>(self));
    return true;
}

void AppDelegate::onReq(const std::shared_ptr<BaseReq>& /*req*/) { }

void AppDelegate::onResp(const std::shared_ptr<BaseResp>& resp)
{
    // Only a response with error code 0 posts the share-success notification; a null response
    // posts nothing.
    if (resp && resp->errCode() == 0)
        platform::NSNotificationCenter::defaultCenter()->postNotificationName(NatterShareSuccess::notificationName);
}

// KW's answers are not Natter responses: they raise no notification.
void AppDelegate::onReq(const std::shared_ptr<KWBaseReq>& /*req*/) { }
void AppDelegate::onResp(const std::shared_ptr<KWBaseResp>& /*resp*/) { }
// Online-check answers and the OAuth session callbacks are accepted and ignored.
void AppDelegate::isOnlineResponse(const nlohmann::json& /*response*/) { }
void AppDelegate::zodoruzDidLogin() { }
void AppDelegate::zodoruzDidNotLogin(bool /*cancelled*/) { }
void AppDelegate::zodoruzDidNotNetWork() { }
void AppDelegate::zodoruzDidLogout() { }

void AppDelegate::receiveDeliveryMessage()
{
    // The banner shows for five seconds; its tag lets didTapOnNotificationView open the delivery
    // screen.
    auto banner = platform::CMNavBarNotificationView::notifyWithText("禾岭通", "您的待交接订单列表有更新，请点击查看",
        platform::UIImage::imageNamed("message_icon"), 5.0);
    banner->setTag(deliveryBannerTag);
    banner->setDelegate(std::static_pointer_cast<platform::CMNavBarNotificationViewDelegate>(sharedAs<AppDelegate>()));
}

void AppDelegate::receivePickupMessage()
{
    // When the pickup screen is already visible, its count is updated instead of raising a banner.
    if (auto pickup = std::dynamic_pointer_cast<PickupVC>(visibleViewControllerOfSelectedTab())) {
        pickup->showUnreadPickupNum();
        return;
    }
    auto banner = platform::CMNavBarNotificationView::notifyWithText("禾岭通", "您有新的待取货订单，请点击查看",
        platform::UIImage::imageNamed("message_icon"), 5.0);
    banner->setTag(pickupBannerTag);
    banner->setDelegate(std::static_pointer_cast<platform::CMNavBarNotificationViewDelegate>(sharedAs<AppDelegate>()));
}

void AppDelegate::didTapOnNotificationView(const std::shared_ptr<platform::CMNavBarNotificationView>& notificationView)
{
    // Nothing happens for a null banner, a missing tab bar, or a tag that matches neither banner.
    if (!notificationView || !rootVC_)
        return;
    if (notificationView->tag() == deliveryBannerTag)
        rootVC_->pushDeliveryVC();
    else if (notificationView->tag() == pickupBannerTag)
        rootVC_->pushPickupVC();
}

void AppDelegate::pickupReceiverManagerDisconnect()
{
    // The disconnect is passed straight to the shared pickup store.
    PickupReceiverManager::sharedPickupReceiverManager()->pickupReceiverDisconnect();
}
