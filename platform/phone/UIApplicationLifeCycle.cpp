// UIApplication: the life-cycle steps the phone runs on an application.
#include "platform/phone/UIApplication.h"

#include <exception>

#include "platform/dispatch/UncaughtException.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/phone/UIApplicationDelegate.h"

namespace platform {

namespace {

// The application's code runs here; what it throws is an uncaught exception of that application,
// handed to the platform's handler (which ends the application), never to the phone's caller.
template <class Call>
void runApplicationCode(Call&& call)
{
    // Every exception type is caught, so nothing an application throws reaches the life-cycle code
    // that called it; the caller's later steps (notification, state change, window claim) still
    // run after a hook throws.
    try {
        call();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
}

} // namespace

void UIApplication::runLifeCycleStep(DelegateHook hook, const char* notification,
    std::optional<UIApplicationState> stateBefore, std::optional<UIApplicationState> stateAfter, ClaimWindows claim)
{
    // Held for the whole step, so the application object is alive while its delegate and observers
    // are handed it.
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    // Once the context is gone the step is skipped entirely: no state change, no hook, no
    // notification.
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    // The state before is set ahead of the hook and the state after only once it and the
    // notification are done. In `becomeActive` the delegate already sees Active; in `resignActive`
    // it still sees the old state, which becomes Inactive afterwards.
    if (stateBefore)
        state_ = *stateBefore;
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { ((*appDelegate).*hook)(self); });
    // Posted even when there is no delegate or its hook threw.
    runApplicationCode([&] { context->notificationCenter()->postNotificationName(notification, self); });
    if (stateAfter)
        state_ = *stateAfter;
    // Claiming last picks up any window the hook or an observer brought up.
    if (claim == ClaimWindows::Yes)
        claimVisibleWindows();
}

bool UIApplication::finishLaunching(const nlohmann::json& launchOptions)
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return false;
    ApplicationContext::Scope scope(context);
    // Launching always leaves the application Inactive; becoming active is a separate step.
    state_ = UIApplicationStateInactive;
    // Stays true when there is no delegate or its method throws before answering.
    bool answer = true;
    if (const auto appDelegate = delegate())
        runApplicationCode(
            [&] { answer = appDelegate->applicationDidFinishLaunchingWithOptions(self, launchOptions); });
    runApplicationCode([&] {
        // Empty launch options are posted as a null JSON value, not as an empty object.
        context->notificationCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, self,
            launchOptions.empty() ? nlohmann::json() : launchOptions);
    });
    claimVisibleWindows();
    return answer;
}

void UIApplication::deliverOpenURL(const std::shared_ptr<NSURL>& url,
    const std::optional<std::string>& sourceApplication)
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    const auto appDelegate = delegate();
    // Without a delegate nothing is delivered, and no windows are claimed either.
    if (!context || !appDelegate)
        return;
    ApplicationContext::Scope scope(context);
    // The four-argument entry point wins when the delegate has both, as on the platform.
    runApplicationCode([&] {
        // When the delegate responds to neither form, nothing is called, but its windows are still
        // claimed below.
        if (appDelegate->respondsToApplicationOpenURL())
            appDelegate->applicationOpenURL(self, url, sourceApplication, nlohmann::json());
        else if (appDelegate->respondsToApplicationHandleOpenURL())
            appDelegate->applicationHandleOpenURL(self, url);
    });
    claimVisibleWindows();
}

void UIApplication::becomeActive()
{
    runLifeCycleStep(&UIApplicationDelegate::applicationDidBecomeActive, UIApplicationDidBecomeActiveNotification,
        UIApplicationStateActive, std::nullopt, ClaimWindows::Yes);
}

void UIApplication::resignActive()
{
    runLifeCycleStep(&UIApplicationDelegate::applicationWillResignActive, UIApplicationWillResignActiveNotification,
        std::nullopt, UIApplicationStateInactive, ClaimWindows::Yes);
}

void UIApplication::enterBackground()
{
    // Background is set before the hook runs, and a backgrounded application claims no windows.
    runLifeCycleStep(&UIApplicationDelegate::applicationDidEnterBackground, UIApplicationDidEnterBackgroundNotification,
        UIApplicationStateBackground, std::nullopt, ClaimWindows::No);
}

void UIApplication::enterForeground()
{
    // Inactive only after the hook, so the delegate still sees Background.
    runLifeCycleStep(&UIApplicationDelegate::applicationWillEnterForeground,
        UIApplicationWillEnterForegroundNotification, std::nullopt, UIApplicationStateInactive, ClaimWindows::No);
}

void UIApplication::terminate()
{
    // Termination leaves the state as it was.
    runLifeCycleStep(&UIApplicationDelegate::applicationWillTerminate, UIApplicationWillTerminateNotification,
        std::nullopt, std::nullopt, ClaimWindows::No);
}

void UIApplication::receiveMemoryWarning()
{
    runLifeCycleStep(&UIApplicationDelegate::applicationDidReceiveMemoryWarning,
        UIApplicationDidReceiveMemoryWarningNotification, std::nullopt, std::nullopt, ClaimWindows::No);
}

} // namespace platform
