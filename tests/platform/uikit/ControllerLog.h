#pragma once

// Controllers for tests that write what they hear into a shared log, as "name.call" lines, and a
// fixture with a visible key window on a fresh virtual clock.

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

using Log = std::vector<std::string>;

class LoggingController : public UIViewController {
public:
    static std::shared_ptr<LoggingController> create(std::string name, std::shared_ptr<Log> log)
    {
        std::shared_ptr<LoggingController> controller(new LoggingController(std::move(name), std::move(log)));
        controller->initWithNibName({}, nullptr);
        return controller;
    }

    void viewDidLoad() override { write("viewDidLoad"); }
    void viewWillAppear(bool animated) override
    {
        UIViewController::viewWillAppear(animated);
        write("willAppear");
    }
    void viewDidAppear(bool animated) override
    {
        UIViewController::viewDidAppear(animated);
        write("didAppear");
    }
    void viewWillDisappear(bool animated) override
    {
        UIViewController::viewWillDisappear(animated);
        write("willDisappear");
    }
    void viewDidDisappear(bool animated) override
    {
        UIViewController::viewDidDisappear(animated);
        write("didDisappear");
    }

    const std::string& name() const { return name_; }

protected:
    LoggingController(std::string name, std::shared_ptr<Log> log)
        : name_(std::move(name))
        , log_(std::move(log))
    {
    }

    void write(const std::string& call) { log_->push_back(name_ + "." + call); }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

// A fresh run loop on the virtual clock, a clean platform and a visible key window as large as the
// screen.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        UIDriver::resetPlatformForTesting();
        window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        UIDriver::resetPlatformForTesting();
        RunLoop::main().resetForTesting();
    }

    // Takes the log's lines so far, leaving it empty.
    Log take() { return std::exchange(*log, {}); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<UIWindow> window;
};

} // namespace platform::testing
