#pragma once

// The home screen, root of the first tab. The tab bar controller keeps it to open the delivery
// and pickup task screens on the home tab's stack.
//
// Its data request keeps the station code and the promoter's promotion id ("tgid") in the user
// defaults, where the shared links and the bar code read them.
//
// FIXME: the tiles, the carousel and the share-button tiles are not here yet; the screen makes
// its data request and pushes the two task screens, which is what the rest of the application
// relies on.
//
// Main thread only.

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/uikit/UITableViewController.h"

class VcNetManager;

class HomePageTableVC : public platform::UITableViewController {
public:
    // +[HomePageTableVC new]
    static std::shared_ptr<HomePageTableVC> create();
    ~HomePageTableVC() override;

    // -[HomePageTableVC pushDeliveryVC], -[HomePageTableVC pushPickupVC]: a new task screen
    // without the bottom bar, pushed animated on this screen's navigation controller.
    void pushDeliveryVC();
    void pushPickupVC();
    // -[HomePageTableVC asynRequestloadData]: the home data request.
    void asynRequestloadData();
    // What the home data request does with a reply.
    void handleHomeReply(const std::optional<nlohmann::json>& reply);

protected:
    HomePageTableVC() = default;

private:
    void pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen);

    std::shared_ptr<VcNetManager> netManager_;
};
