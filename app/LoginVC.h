#pragma once

// The login screen, made once at launch and shown inside the login navigation stack (whose bar is
// hidden) whenever nobody is signed in.
//
// FIXME: the account and password fields, the captcha, remembering the password, the login
// through the login library and the role check are not here yet; the screen is the window's root
// while signed out, which is what the application's start-up and logout rely on.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class LoginVC : public platform::UIViewController {
public:
    // -[LoginVC init]
    static std::shared_ptr<LoginVC> create();

    void viewDidLoad() override;

protected:
    LoginVC() = default;
};
