#pragma once

// The main tab bar controller: home, product street, messages and profile, each in its own
// navigation stack, built when its view loads. It also runs the update check each time its view
// loads: an optional update (alert tag 1001) can be ignored; a forced one (tag 1000) leaves only
// "更新", which opens the install link and ends the application.
//
// Owned by the application delegate for the life of the application. The update request's blocks
// hold it weakly.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITabBarController.h"

class HomePageTableVC;
namespace platform {
class UINavigationController;
} // namespace platform

class MainTabBarVC : public platform::UITabBarController, public platform::UIAlertViewDelegate {
public:
    // +[MainTabBarVC new]
    static std::shared_ptr<MainTabBarVC> create();

    // Tags of the update alerts.
    static constexpr long forcedUpdateAlertTag = 1000;
    static constexpr long optionalUpdateAlertTag = 1001;

    // A count of 0 or less clears the messages tab's badge; any other shows it.
    void showUnreadMessageBadge(long count);
    // Open the task screens on the home tab's stack.
    void pushDeliveryVC();
    void pushPickupVC();

    // The update check (see the header comment).
    void checkUpdate();
    void updateVersion();
    // Ends the application with status 0 (through the platform's exit, which the phone turns into
    // the end of the application's process).
    void exitApplication();

    const std::optional<std::string>& newVersonURL() const { return newVersonURL_; }
    std::shared_ptr<HomePageTableVC> homePageVC() const { return homePageVC_; }
    std::shared_ptr<platform::UINavigationController> messageNav() const { return messageNav_; }
    std::shared_ptr<platform::UINavigationController> homeNavController() const { return homeNavController_.lock(); }
    void setHomeNavController(std::weak_ptr<platform::UINavigationController> controller)
    {
        homeNavController_ = std::move(controller);
    }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override { platform::UITabBarController::didReceiveMemoryWarning(); }
    void alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
        long buttonIndex) override;

    // The update reply handling, apart from the request.
    void handleUpdateReply(const std::optional<std::string>& body);

    // Testing
    // How many update checks have ended (answered or failed) while this controller lived: a check
    // that offers nothing, or fails, shows nothing on screen.
    long finishedUpdateChecksForTesting() const { return finishedUpdateChecks_; }

protected:
    MainTabBarVC() = default;

private:
    void showUpdateAlert(long tag, const std::optional<std::string>& message);

    std::optional<std::string> newVersonURL_;
    std::shared_ptr<HomePageTableVC> homePageVC_;
    std::shared_ptr<platform::UINavigationController> messageNav_;
    std::weak_ptr<platform::UINavigationController> homeNavController_;
    long finishedUpdateChecks_ = 0;
};
