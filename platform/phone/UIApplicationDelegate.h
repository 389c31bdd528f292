#pragma once

// What an application's delegate hears from the phone: launching, the life-cycle transitions and
// URLs that other applications (or the person, through the simulator) open in one of its
// schemes. Every method is optional and does nothing by default.
//
// The two open-URL entry points are told apart as the platform does, by asking which the delegate
// implements: the four-argument form (`applicationOpenURL`, with the source application's bundle
// identifier) when `respondsToApplicationOpenURL` says so, else the two-argument form
// (`applicationHandleOpenURL`) when `respondsToApplicationHandleOpenURL` says so, else neither —
// the application is still brought to the front. A delegate that overrides one of them overrides
// its `respondsTo…` as well.
//
// The phone owns the delegate for the life of the application's process (as the platform's
// application main does); the application object holds it weakly. Everything is called on the
// main run loop with the application's context current (see ApplicationContext).

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/net/NSURL.h"

namespace platform {

class UIApplication;
class UIWindow;

// Keys of the launch options given to `applicationDidFinishLaunchingWithOptions` when another
// application's URL started the application.
inline constexpr char UIApplicationLaunchOptionsURLKey[] = "UIApplicationLaunchOptionsURLKey";
inline constexpr char UIApplicationLaunchOptionsSourceApplicationKey[]
    = "UIApplicationLaunchOptionsSourceApplicationKey";

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // Launch options are a JSON object (empty for a launch from the home screen). Answering false
    // keeps the URL it was launched with from being delivered.
    virtual bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& /*application*/,
        const nlohmann::json& /*launchOptions*/)
    {
        return true;
    }

    virtual void applicationDidBecomeActive(const std::shared_ptr<UIApplication>& /*application*/) { }
    virtual void applicationWillResignActive(const std::shared_ptr<UIApplication>& /*application*/) { }
    virtual void applicationDidEnterBackground(const std::shared_ptr<UIApplication>& /*application*/) { }
    virtual void applicationWillEnterForeground(const std::shared_ptr<UIApplication>& /*application*/) { }
    virtual void applicationWillTerminate(const std::shared_ptr<UIApplication>& /*application*/) { }
    virtual void applicationDidReceiveMemoryWarning(const std::shared_ptr<UIApplication>& /*application*/) { }

    // -[UIApplicationDelegate application:handleOpenURL:]
    virtual bool applicationHandleOpenURL(const std::shared_ptr<UIApplication>& /*application*/,
        const std::shared_ptr<NSURL>& /*url*/)
    {
        return false;
    }
    virtual bool respondsToApplicationHandleOpenURL() const { return false; }

    // -[UIApplicationDelegate application:openURL:sourceApplication:annotation:]. The source is the
    // opening application's bundle identifier, absent when the person opened the URL.
    virtual bool applicationOpenURL(const std::shared_ptr<UIApplication>& /*application*/,
        const std::shared_ptr<NSURL>& /*url*/, const std::optional<std::string>& /*sourceApplication*/,
        const nlohmann::json& /*annotation*/)
    {
        return false;
    }
    virtual bool respondsToApplicationOpenURL() const { return false; }

    // The delegate's `window` property, which the platform reads for the application's main window.
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

} // namespace platform
