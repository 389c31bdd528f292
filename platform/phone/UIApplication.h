#pragma once

// The application object: one per running application on the simulated phone, made by the phone
// when it launches the application and dropped when the application ends. `sharedApplication`
// answers the current application's (see ApplicationContext); where no phone runs the current
// context (a unit test of application code), a stand-alone application object is made for that
// context on first use: active, without a delegate, and opening URLs through the current phone
// if there is one.
//
// Opening a URL asks the phone that runs the application (see SimulatedPhone): `openURL` answers
// at once whether some application or system handler takes the URL's scheme, and the switch to
// that application happens afterwards on the main run loop. The life-cycle transitions are the
// phone's to make; this object carries them out on its delegate and its notification centre, in
// the platform's order (see SimulatedPhone.h).
//
// Windows: the view layer keeps one process-wide key window and list of visible windows. Several
// applications share this process, so each application claims the visible windows that appear
// while it is the current application, and the phone makes the front application's key window
// key again when it comes back. `windows` and `keyWindow` answer from those claims.
//
// Main thread only, except `sharedApplication`.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/NSURL.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIResponder.h"

namespace platform {

class ApplicationContext;
class SimulatedPhone;
class UIApplicationDelegate;
class UIWindow;

enum UIApplicationState : long {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

enum UIStatusBarStyle : long {
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleLightContent = 1,
};

enum UIStatusBarAnimation : long {
    UIStatusBarAnimationNone = 0,
    UIStatusBarAnimationFade = 1,
    UIStatusBarAnimationSlide = 2,
};

class UIApplication : public UIResponder {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    ~UIApplication() override;

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_.lock(); }
    // The application's context, while it lives.
    std::shared_ptr<ApplicationContext> context() const { return context_.lock(); }
    // From the application's Info entries; empty for a stand-alone application without one.
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

    // Opening other applications. A URL without a scheme, or one nobody registered, answers NO.
    bool openURL(const std::shared_ptr<NSURL>& url);
    bool canOpenURL(const std::shared_ptr<NSURL>& url) const;

    UIApplicationState applicationState() const { return state_; }

    // The status bar, recorded for the screen the simulator draws.
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    // The style the bar shows: the one asked for, unless the screen under the bar would make it
    // unreadable (light content over a light screen, dark content over a dark one), where the bar
    // takes the other, as the phone's bar follows the screen it lies over. Where the screen's
    // colour is unknown (a picture lies under the bar) the asked style stands.
    UIStatusBarStyle shownStatusBarStyle() const;
    void setStatusBarStyle(UIStatusBarStyle style) { statusBarStyle_ = style; }
    void setStatusBarStyleAnimated(UIStatusBarStyle style, bool animated);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    void setStatusBarHiddenWithAnimation(bool hidden, UIStatusBarAnimation animation);
    // 20 points high across the screen; empty while hidden.
    CGRect statusBarFrame() const;

    long applicationIconBadgeNumber() const { return applicationIconBadgeNumber_; }
    void setApplicationIconBadgeNumber(long number) { applicationIconBadgeNumber_ = number; }
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // Nested: touches are ignored until every begin has been matched by an end. The simulator's
    // touch delivery asks `isIgnoringInteractionEvents`.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoringInteractionEvents_ > 0; }

    // The application's key window (the process's key window when it is one of this application's,
    // else the one that was key last while it lived and is still visible) and its visible windows
    // in the order they were shown.
    std::shared_ptr<UIWindow> keyWindow() const;
    std::vector<std::shared_ptr<UIWindow>> windows() const;

private:
    friend class SimulatedPhone;

    UIApplication(std::string bundleIdentifier, std::weak_ptr<ApplicationContext> context,
        std::weak_ptr<UIApplicationDelegate> delegate, std::weak_ptr<SimulatedPhone> phone);
    static std::shared_ptr<UIApplication> make(std::string bundleIdentifier,
        const std::shared_ptr<ApplicationContext>& context, std::weak_ptr<UIApplicationDelegate> delegate,
        std::weak_ptr<SimulatedPhone> phone);
    std::shared_ptr<SimulatedPhone> phone() const;

    // Life-cycle steps, called by the phone (UIApplicationLifeCycle.cpp). Each runs with the
    // application's context current, calls the delegate and then posts the notification.
    bool finishLaunching(const nlohmann::json& launchOptions);
    void deliverOpenURL(const std::shared_ptr<NSURL>& url, const std::optional<std::string>& sourceApplication);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();
    // One of the steps above: the state the platform gives the application before telling it, the
    // delegate's hook, the notification, the state after it, and (for the steps that can bring
    // windows up) the claim of the visible windows. Nothing happens once the context is gone.
    using DelegateHook = void (UIApplicationDelegate::*)(const std::shared_ptr<UIApplication>&);
    enum class ClaimWindows { No, Yes };
    void runLifeCycleStep(DelegateHook hook, const char* notification, std::optional<UIApplicationState> stateBefore,
        std::optional<UIApplicationState> stateAfter, ClaimWindows claim);

    // Gives the visible windows no application has claimed yet to the current application, and
    // remembers the current application's key window.
    static void claimVisibleWindows();
    // Makes this application's key window the process's key window again.
    void restoreKeyWindow();

    std::string bundleIdentifier_;
    std::weak_ptr<ApplicationContext> context_;
    std::weak_ptr<UIApplicationDelegate> delegate_;
    std::weak_ptr<SimulatedPhone> phone_;
    bool standalone_ = false;
    UIApplicationState state_ = UIApplicationStateInactive;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool statusBarHidden_ = false;
    long applicationIconBadgeNumber_ = 0;
    bool networkActivityIndicatorVisible_ = false;
    bool idleTimerDisabled_ = false;
    long ignoringInteractionEvents_ = 0;
    std::weak_ptr<UIWindow> lastKeyWindow_;
};

} // namespace platform
