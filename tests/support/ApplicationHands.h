#pragma once

// A person's hands on one application of a test's phone: the texts its window shows, taps on them
// (a list's row below the fold is swiped into view first), and whether it is in front. Each runs
// with the application's process current, as its own code runs.
//
//   ApplicationHands demo(*phone, "fieldlark.simulator.natterdemo");
//   ASSERT_TRUE(runUntil([&] { return demo.showsText("结果"); }));
//   ASSERT_TRUE(demo.tap("支付"));

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

class ApplicationHands {
public:
    ApplicationHands(platform::SimulatedPhone& phone, std::string bundleIdentifier)
        : phone_(phone)
        , bundleIdentifier_(std::move(bundleIdentifier))
    {
    }

    bool isInFront() const
    {
        return phone_.frontApplicationIdentifier() == std::optional<std::string>(bundleIdentifier_);
    }
    // Whether the window shows a label or button with the text.
    bool showsText(const std::string& text) const
    {
        return withDriver([&](platform::UIDriver& driver) { return driver.findViewByText(text) != nullptr; });
    }
    // Whether the navigation bar of the window's root offers its back chevron.
    bool showsBackButton() const
    {
        return withDriver([](platform::UIDriver& driver) {
            driver.settle();
            const auto navigation
                = std::dynamic_pointer_cast<platform::UINavigationController>(driver.window()->rootViewController());
            const auto back = navigation ? navigation->navigationBar()->backButton() : nullptr;
            return back && !back->isHidden() && back->superview();
        });
    }
    bool tap(const std::string& text) const
    {
        return withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            // A row out of sight: the person swipes the list up, then down, until it shows.
            const auto list = std::dynamic_pointer_cast<platform::UIScrollView>(driver.findViewByClass("UITableView"));
            auto view = driver.findViewByTextSwiping(text, list, -200, 4);
            if (!view)
                view = driver.findViewByTextSwiping(text, list, 200, 6);
            const bool tapped = view && driver.tap(view);
            EXPECT_TRUE(tapped) << text << ": " << driver.lastError() << " " << shownTexts();
            return tapped;
        });
    }
    // Until no animation, transition or scroll runs.
    bool settle() const
    {
        return withDriver([](platform::UIDriver& driver) { return driver.settle(); });
    }
    // The texts the window shows, front-most first, for a failure's message.
    std::string shownTexts() const
    {
        std::string texts;
        withDriver([&](platform::UIDriver& driver) {
            for (const auto& view : driver.findViewsByClass("UILabel"))
                texts += "[" + platform::UIDriver::shownText(*view).value_or("") + "] ";
            return true;
        });
        return texts;
    }
    // Runs `use` with a driver on the application's window, its process current.
    template <class Use>
    bool withDriver(Use use) const
    {
        const auto context = phone_.applicationContext(bundleIdentifier_);
        const auto delegate = phone_.applicationDelegate(bundleIdentifier_);
        if (!context || !delegate || !delegate->window())
            return false;
        platform::ApplicationContext::Scope scope(context);
        platform::UIDriver driver(delegate->window());
        return use(driver);
    }

private:
    platform::SimulatedPhone& phone_;
    std::string bundleIdentifier_;
};
