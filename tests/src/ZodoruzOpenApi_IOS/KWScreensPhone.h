#pragma once

// A simulated phone for the KW library's own screens: a test application ("KW测试", scheme
// "zodoruz<appId>") launched and current, with one window whose root screen says "应用首页", and
// hands on whatever window is key (the library's windows slide in over the application's).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/KWTestPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

inline constexpr char kKWScreensApp[] = "com.test.kwscreens";
inline constexpr char kKWScreensAppId[] = "1104862731";

using KWScreensAppDelegate = HomeWindowAppDelegate;

class KWScreensPhoneTest : public ::testing::Test, protected KWWindowHands {
protected:
    void SetUp() override
    {
        platform::PhoneApplication application;
        application.bundleIdentifier = kKWScreensApp;
        application.displayName = "KW测试";
        application.urlSchemes = { std::string("zodoruz") + kKWScreensAppId };
        application.bundlePath = bundlePath();
        application.extraInfo = extraInfo();
        application.makeDelegate = [] { return std::make_shared<KWScreensAppDelegate>(); };
        startTestPhone(folder.path() / "device", std::move(application), phone, scope);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(runUntil([&] { return appWindow() != nullptr; }));
    }

    void TearDown() override { stopTestPhone(phone, scope); }

    virtual nlohmann::json extraInfo() const { return nlohmann::json::object(); }
    // The application's resource folder: an empty one unless a test names another.
    virtual std::filesystem::path bundlePath() const { return folder.path() / "bundle"; }

    std::shared_ptr<platform::UIWindow> appWindow() const
    {
        const auto delegate = phone->applicationDelegate(kKWScreensApp);
        return delegate ? delegate->window() : nullptr;
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
};

} // namespace fieldlark::test
