#pragma once

// What the application delegate offers the rest of the application: the login library's client
// object, the window, the login and logout transitions and the messages badge. The delegate
// itself lives in app/, above the screens and the core; the core's stores and utilities and the
// screens reach it through this interface, from the running application's delegate.
//
//   if (auto app = AppDelegateInterface::shared())
//       app->fieldlarkLogout();
//
// Main thread only.

#include <memory>

class KPLoginClientService;

namespace platform {
class UIWindow;
} // namespace platform

class AppDelegateInterface {
public:
    virtual ~AppDelegateInterface() = default;

    // The current application's delegate when it is the application's own; null otherwise (a
    // unit test without a running application).
    static std::shared_ptr<AppDelegateInterface> shared();

    virtual std::shared_ptr<KPLoginClientService> loginService() const = 0;
    virtual std::shared_ptr<platform::UIWindow> applicationWindow() const = 0;
    // -[AppDelegate fieldlarkLogin], -[AppDelegate fieldlarkLogout]
    virtual void fieldlarkLogin() = 0;
    virtual void fieldlarkLogout() = 0;
    // -[AppDelegate showUnreadMessage:]
    virtual void showUnreadMessage(long count) = 0;
    // -[AppDelegate receivePickupMessage]: a new pickup task was stored. Optional: a delegate
    // without the task screens ignores it.
    virtual void receivePickupMessage() { }
};
