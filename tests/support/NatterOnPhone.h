#pragma once

// Natter on a test's phone, installed through its install record as the simulator installs it,
// and a person's hands on Natter's screen: the texts it shows and taps on its buttons, each run
// with Natter's process current as its own code runs.
//
//   NatterOnPhone natter(*phone);
//   ASSERT_TRUE(runUntil([&] { return natter.showsText("分享到动态圈"); }));
//   ASSERT_TRUE(natter.tap("发送"));

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "counterparts/natter/NatterApplication.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

class NatterOnPhone {
public:
    explicit NatterOnPhone(platform::SimulatedPhone& phone)
        : phone_(phone)
        , record_(counterparts::natterCounterpart())
    {
        EXPECT_TRUE(record_.install(phone_).hasValue());
    }

    const counterparts::Counterpart& record() const { return record_; }
    nlohmann::json describe() const
    {
        return record_.describe(phone_.isApplicationInstalled(counterparts::NatterBundleIdentifier));
    }
    bool isInFront() const
    {
        return phone_.frontApplicationIdentifier() == std::optional<std::string>(counterparts::NatterBundleIdentifier);
    }
    // Whether Natter's window shows a label or button with the text.
    bool showsText(const std::string& text) const
    {
        return withDriver([&](platform::UIDriver& driver) { return driver.findViewByText(text) != nullptr; });
    }
    // Whether Natter's navigation bar offers its back chevron.
    bool showsBackButton() const
    {
        return withDriver([](platform::UIDriver& driver) {
            driver.settle();
            const auto window = driver.window();
            const auto navigation
                = std::dynamic_pointer_cast<platform::UINavigationController>(window->rootViewController());
            const auto back = navigation ? navigation->navigationBar()->backButton() : nullptr;
            return back && !back->isHidden() && back->superview();
        });
    }
    bool tap(const std::string& text) const
    {
        return withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            const auto view = driver.findViewByText(text);
            const bool tapped = view && driver.tap(view);
            EXPECT_TRUE(tapped) << text << ": " << driver.lastError();
            return tapped;
        });
    }

private:
    template <class Use>
    bool withDriver(Use use) const
    {
        const auto context = phone_.applicationContext(counterparts::NatterBundleIdentifier);
        const auto delegate = phone_.applicationDelegate(counterparts::NatterBundleIdentifier);
        if (!context || !delegate || !delegate->window())
            return false;
        platform::ApplicationContext::Scope scope(context);
        platform::UIDriver driver(delegate->window());
        return use(driver);
    }

    platform::SimulatedPhone& phone_;
    counterparts::Counterpart record_;
};
