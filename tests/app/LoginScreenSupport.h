#pragma once

// The application on a simulated phone against fieldlark-backend, at its login screen, driven as a
// person drives it: taps hit-tested through the window, typing into the focused field, alerts
// answered by their buttons; with the steps to log in and out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/APBaseNavigationController.h"
#include "app/LoginVC.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/AppTestSupport.h"

namespace fieldlark::test {

inline constexpr char kWrongPasswordMessage[] = "账户名与密码不匹配，请重新输入";
inline constexpr char kNotPromoterMessage[] = "该账号不是乡村推广员，无法登录禾岭通";
// Long enough for the login button's double-tap guard and for a fading notice to have gone.
inline constexpr double kPause = 2.5;
inline constexpr double kHudFade = 0.35;

class LoginScreenTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        const auto base = [](uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); };
        std::ofstream(folder.path() / "device" / ServiceConfig::configFileName) << nlohmann::json {
            { "hosts",
                { { "delivery", base(ports_.delivery) }, { "gateway", base(ports_.gateway) },
                    { "fieldTools", base(ports_.fieldTools) }, { "update", base(ports_.update) },
                    { "updateManifest", manifestBase() } } }
        }.dump();
        launch();
        ASSERT_TRUE(app);
        screen = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
        ASSERT_TRUE(screen);
        driver = std::make_unique<platform::UIDriver>(app->window());
    }

    void TearDown() override
    {
        driver.reset();
        screen.reset();
        app.reset();
        AppFixture::TearDown();
    }

    std::shared_ptr<platform::NSUserDefaults> defaults() const { return appContext()->userDefaults(); }
    std::optional<std::string> stored(const std::string& key) const { return defaults()->stringForKey(key); }

    // Taps the field, empties it and types the text, as a person would.
    void typeInto(const std::shared_ptr<platform::UITextField>& field, const std::string& text)
    {
        ASSERT_TRUE(driver->tap(field)) << driver->lastError();
        ASSERT_TRUE(field->isFirstResponder());
        if (!field->text().empty()) {
            ASSERT_TRUE(driver->deleteBackward(static_cast<int>(field->text().size())));
        }
        ASSERT_TRUE(driver->typeText(text)) << driver->lastError();
        EXPECT_EQ(field->text(), text);
    }

    void typeCredentials(const std::string& account, const std::string& password)
    {
        typeInto(screen->userNameTF(), account);
        typeInto(screen->pwTF(), password);
    }

    void tapLogin() { ASSERT_TRUE(driver->tapText("登录")) << driver->describeScreen().dump(); }

    bool showsTabs() const
    {
        return app->window()->rootViewController()
            == std::static_pointer_cast<platform::UIViewController>(app->rootVC());
    }
    // The tab bar's button titled `title`.
    std::shared_ptr<platform::UIView> tabButton(const std::string& title) const
    {
        for (const auto& view : driver->findViewsByText(title)) {
            for (auto up = view; up; up = up->superview()) {
                if (std::dynamic_pointer_cast<platform::UITabBar>(up))
                    return view;
            }
        }
        return nullptr;
    }

    bool showsLogin() const
    {
        return app->window()->rootViewController()
            == std::static_pointer_cast<platform::UIViewController>(app->loginNav());
    }

    // Waits for an alert and answers the message it shows (after closing it with its button, when
    // it has one).
    std::optional<std::string> awaitAlert()
    {
        if (!runUntil([] { return platform::UIAlertView::visibleAlert() != nullptr; }))
            return std::nullopt;
        auto alert = platform::UIAlertView::visibleAlert();
        auto message = alert->message();
        if (alert->numberOfButtons() > 0) {
            EXPECT_TRUE(driver->chooseAlertButton("确定")) << driver->lastError();
        }
        return message;
    }

    void logInAs(const std::string& account, const std::string& password)
    {
        typeCredentials(account, password);
        tapLogin();
        ASSERT_TRUE(runUntil([&] { return showsTabs(); })) << driver->describeScreen().dump();
    }

    void logOut()
    {
        app->fieldlarkLogout();
        ASSERT_TRUE(showsLogin());
        driver->advance(kPause);
    }

    // Lets a hide of the progress view finish its fade, then answers whether it is gone.
    bool progressViewGone()
    {
        driver->advance(kHudFade);
        return !screen->loginHUD()->isShowing();
    }

    size_t loginRequests() const { return commandAttempts().size(); }

    std::string userDefaultsFileText() const
    {
        defaults()->synchronize();
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file() || entry.path().string().find("Preferences") == std::string::npos)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }

    std::shared_ptr<LoginVC> screen;
    std::unique_ptr<platform::UIDriver> driver;
};

} // namespace fieldlark::test
