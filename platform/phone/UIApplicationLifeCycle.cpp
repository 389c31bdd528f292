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
    try {
        call();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
}

} // namespace

void UIApplication::post(const char* name)
{
    const auto context = context_.lock();
    if (!context)
        return;
    const auto self = sharedAs<UIApplication>();
    runApplicationCode([&] { context->notificationCenter()->postNotificationName(name, self); });
}

bool UIApplication::finishLaunching(const nlohmann::json& launchOptions)
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return false;
    ApplicationContext::Scope scope(context);
    state_ = UIApplicationStateInactive;
    bool answer = true;
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { answer = appDelegate->applicationDidFinishLaunchingWithOptions(self, launchOptions); });
    runApplicationCode([&] {
        context->notificationCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, self,
            launchOptions.empty() ? nlohmann::json() : launchOptions);
    });
    claimVisibleWindows();
    return answer;
}

void UIApplication::deliverOpenURL(const std::shared_ptr<NSURL>& url, const std::optional<std::string>& sourceApplication)
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    const auto appDelegate = delegate();
    if (!context || !appDelegate)
        return;
    ApplicationContext::Scope scope(context);
    // The four-argument entry point wins when the delegate has both, as on the platform.
    runApplicationCode([&] {
        if (appDelegate->respondsToApplicationOpenURL())
            appDelegate->applicationOpenURL(self, url, sourceApplication, nlohmann::json());
        else if (appDelegate->respondsToApplicationHandleOpenURL())
            appDelegate->applicationHandleOpenURL(self, url);
    });
    claimVisibleWindows();
}

void UIApplication::becomeActive()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    state_ = UIApplicationStateActive;
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationDidBecomeActive(self); });
    post(UIApplicationDidBecomeActiveNotification);
    claimVisibleWindows();
}

void UIApplication::resignActive()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationWillResignActive(self); });
    post(UIApplicationWillResignActiveNotification);
    state_ = UIApplicationStateInactive;
    claimVisibleWindows();
}

void UIApplication::enterBackground()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    state_ = UIApplicationStateBackground;
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationDidEnterBackground(self); });
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationWillEnterForeground(self); });
    post(UIApplicationWillEnterForegroundNotification);
    state_ = UIApplicationStateInactive;
}

void UIApplication::terminate()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationWillTerminate(self); });
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::receiveMemoryWarning()
{
    const auto self = sharedAs<UIApplication>();
    const auto context = context_.lock();
    if (!context)
        return;
    ApplicationContext::Scope scope(context);
    if (const auto appDelegate = delegate())
        runApplicationCode([&] { appDelegate->applicationDidReceiveMemoryWarning(self); });
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

} // namespace platform
