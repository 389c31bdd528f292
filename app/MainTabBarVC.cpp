#include "app/MainTabBarVC.h"

#include "app/APBaseNavigationController.h"
#include "modules/promoter/profile/MineVC.h"
#include "modules/promoter/street/QHStreetVC.h"
#include "modules/tasks/HomePageTableVC.h"
#include "modules/tasks/MsgVC.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITabBarItem.h"

namespace {

struct Tab {
    const char* title;
    const char* image;
    const char* selectedImage;
};

constexpr Tab kTabs[] = {
    { "首页", "home_up_button", "home_down_button" },
    { "栖槐街", "qhstreet_up", "qhstreet_down" },
    { "消息", "message_up_button", "message_down_button" },
    { "我", "mine_up_button", "mine_down_button" },
};

std::shared_ptr<const platform::UIImage> originalImage(const char* name)
{
    auto image = platform::UIImage::imageNamed(name);
    if (!image) {
        platform::NSLog("missing image %@", std::string(name));
        return nullptr;
    }
    return image->imageWithRenderingMode(platform::UIImageRenderingModeAlwaysOriginal);
}

} // namespace

std::shared_ptr<MainTabBarVC> MainTabBarVC::create()
{
    std::shared_ptr<MainTabBarVC> controller(new MainTabBarVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void MainTabBarVC::viewDidLoad()
{
    platform::UITabBarController::viewDidLoad();

    homePageVC_ = HomePageTableVC::create();
    const std::shared_ptr<platform::UIViewController> screens[]
        = { homePageVC_, QHStreetVC::create(), MsgVC::create(), MineVC::create() };
    std::vector<std::shared_ptr<platform::UIViewController>> stacks;
    for (std::size_t index = 0; index < std::size(kTabs); ++index) {
        const auto& screen = screens[index];
        screen->setTitle(std::string(kTabs[index].title));
        auto navigation = APBaseNavigationController::create(screen);
        auto item = screen->tabBarItem();
        item->setImage(originalImage(kTabs[index].image));
        item->setSelectedImage(originalImage(kTabs[index].selectedImage));
        stacks.push_back(navigation);
    }
    homeNavController_ = std::static_pointer_cast<platform::UINavigationController>(stacks[0]);
    messageNav_ = std::static_pointer_cast<platform::UINavigationController>(stacks[2]);
    tabBar()->setTintColor(platform::UIColor::colorWithRed(232 / 255.0, 76 / 255.0, 61 / 255.0, 1));
    setViewControllers(std::move(stacks));
    checkUpdate();
}

void MainTabBarVC::showUnreadMessageBadge(long count)
{
    if (!messageNav_)
        return;
    messageNav_->tabBarItem()->setBadgeValue(
        count > 0 ? std::optional<std::string>(std::to_string(count)) : std::nullopt);
}

void MainTabBarVC::pushDeliveryVC()
{
    if (homePageVC_)
        homePageVC_->pushDeliveryVC();
}

void MainTabBarVC::pushPickupVC()
{
    if (homePageVC_)
        homePageVC_->pushPickupVC();
}
