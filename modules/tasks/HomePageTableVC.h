#pragma once

// The home screen, root of the first tab. The tab bar controller keeps it to open the delivery
// and pickup task screens on the home tab's stack.
//
// FIXME: the tiles, the carousel, the home data request and the share-button tiles are not here
// yet; the screen pushes the two task screens, which is what the application delegate's banners
// rely on.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UITableViewController.h"

class HomePageTableVC : public platform::UITableViewController {
public:
    // +[HomePageTableVC new]
    static std::shared_ptr<HomePageTableVC> create();

    // -[HomePageTableVC pushDeliveryVC], -[HomePageTableVC pushPickupVC]: a new task screen
    // without the bottom bar, pushed animated on this screen's navigation controller.
    void pushDeliveryVC();
    void pushPickupVC();

protected:
    HomePageTableVC() = default;

private:
    void pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen);
};
