#pragma once

// The application delegate: the start-up sequencer and the one object that screens and stores
// reach for shared services (through AppDelegateInterface). Creating it creates the login
// library's client object; launching reports the device online, registers with the Natter
// library, installs crash capture, creates the KW authorisation object, configures the analytics
// library and shows the login screen in the window. It owns the login screen's navigation stack
// and the main tab bar controller for its whole life and swaps them as the window's root at login
// and logout. URLs that other applications open come back here and go to the Natter library (an
// address beginning with "nt") or the KW library (any other).
//
// Made by the phone when the application launches (see FieldlarkApplication); the phone owns it
// for the life of the application's process. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Common/AppDelegateInterface.h"
#include "natter/NTApiDelegate.h"
#include "platform/libs/CMNavBarNotificationView.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"

class APBaseNavigationController;
class KPLoginClientService;
class KPLoginCustomInfo;
class LoginVC;
class MainTabBarVC;
class ZodoruzOAuth;
namespace platform {
class UIViewController;
}

class AppDelegate : public platform::UIResponder,
                    public platform::UIApplicationDelegate,
                    public AppDelegateInterface,
                    public platform::CMNavBarNotificationViewDelegate,
                    public ZodoruzSessionDelegate,
                    public NTApiDelegate,
                    public KWApiInterfaceDelegate {
public:
    // -[AppDelegate init]: the client description and the login library's client object.
    static std::shared_ptr<AppDelegate> create();
    ~AppDelegate() override;

    // Root choices of setRootViewController.
    static constexpr long rootMainTabBar = 1;
    static constexpr long rootLogin = 2;

    void initCustomInfo();
    void initQHMAT();
    void startCatchCrash();
    void fieldlarkLogin() override;
    void initFieldlarkData();
    void fieldlarkLogout() override;
    void stopMessageListening();
    // 1: the main tab bar; 2: the login screen; anything else changes nothing.
    void setRootViewController(long choice);
    void showUnreadMessage(long count) override;

    // In-app banners of the delivery and pickup feature (off unless the configuration's developer
    // setting switches it on).
    void receiveDeliveryMessage();
    void receivePickupMessage() override;
    void didTapOnNotificationView(const std::shared_ptr<platform::CMNavBarNotificationView>& notificationView) override;
    void pickupReceiverManagerDisconnect();
    static constexpr long deliveryBannerTag = 1000;
    static constexpr long pickupBannerTag = 1001;

    // Accessors.
    std::shared_ptr<platform::UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<platform::UIWindow> window) { window_ = std::move(window); }
    std::shared_ptr<KPLoginClientService> loginService() const override { return loginService_; }
    void setLoginService(std::shared_ptr<KPLoginClientService> service) { loginService_ = std::move(service); }
    const std::shared_ptr<KPLoginCustomInfo>& customInfo() const { return customInfo_; }
    void setCustomInfo(std::shared_ptr<KPLoginCustomInfo> info) { customInfo_ = std::move(info); }
    std::shared_ptr<platform::UIWindow> applicationWindow() const override { return window_; }
    const std::shared_ptr<MainTabBarVC>& rootVC() const { return rootVC_; }
    const std::shared_ptr<APBaseNavigationController>& loginNav() const { return loginNav_; }
    const std::shared_ptr<ZodoruzOAuth>& oAuth() const { return oAuth_; }

    // UIApplicationDelegate.
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>& application,
        const nlohmann::json& launchOptions) override;
    void applicationDidBecomeActive(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillResignActive(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationDidEnterBackground(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillEnterForeground(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillTerminate(const std::shared_ptr<platform::UIApplication>& application) override;
    bool applicationHandleOpenURL(const std::shared_ptr<platform::UIApplication>& application,
        const std::shared_ptr<platform::NSURL>& url) override;
    bool respondsToApplicationHandleOpenURL() const override { return true; }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>& application,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json& annotation) override;
    bool respondsToApplicationOpenURL() const override { return true; }

    // Natter and KW callbacks.
    void onReq(const std::shared_ptr<BaseReq>& req) override;
    void onResp(const std::shared_ptr<BaseResp>& resp) override;
    void onReq(const std::shared_ptr<KWBaseReq>& req) override;
    void onResp(const std::shared_ptr<KWBaseResp>& resp) override;
    void isOnlineResponse(const nlohmann::json& response) override;
    void zodoruzDidLogin() override;
    void zodoruzDidNotLogin(bool cancelled) override;
    void zodoruzDidNotNetWork() override;
    void zodoruzDidLogout() override;

protected:
    AppDelegate() = default;

private:
    void init();
    // The Natter library for addresses beginning with "nt" (its answer), the KW library for the
    // others (YES whatever it answers).
    bool routeOpenURL(const std::shared_ptr<platform::NSURL>& url);
    void applyBarAppearance();
    std::shared_ptr<platform::UIViewController> visibleViewControllerOfSelectedTab() const;

    std::shared_ptr<ZodoruzOAuth> oAuth_;
    std::shared_ptr<MainTabBarVC> rootVC_;
    std::shared_ptr<APBaseNavigationController> loginNav_;
    std::shared_ptr<platform::UIWindow> window_;
    std::shared_ptr<KPLoginClientService> loginService_;
    std::shared_ptr<KPLoginCustomInfo> customInfo_;
};
