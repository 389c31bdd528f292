#pragma once

// The "更多" page that the home page's last tile pushes: all ten business entries as a grid of
// tiles (MoreItemView), four to a row, each opening what the home page's tile of the same name
// opens, plus the order list and the two task entries "送货" and "取货", which answer
// "您尚未开通此业务" unless the configuration's developer setting switches the delivery and
// pickup feature on; then they open the task screens. The page shows
// the navigation bar (the home page hides it again when it comes back) and sends no request.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIGestureRecognizer;
} // namespace platform

class HomeMoreVC : public platform::UIViewController, public platform::UIScrollViewDelegate {
public:
    static std::shared_ptr<HomeMoreVC> create();

    struct Item {
        std::string title;
        std::string img;
    };

    void viewDidLoad() override;
    // Sends the page view "gengduo" reached from "home".
    void viewWillAppear(bool animated) override;

    void initItemData();
    void initScrollview();
    void buildAllItems();
    // A tile's tap; the tile's tag is 100 plus its index.
    void handleTapFrom(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer);

    void pushCommissionVC();
    void pushClientVC();
    void pushOnlineVC();
    void toQHapp();
    void toRecharge();
    void toMyOrder();
    void goWebViewPageWithUrl(const std::string& url);
    void goExchequerWebViewWith(const std::string& url);
    // The task tiles' screens, with the delivery and pickup feature on.
    void pushDeliveryVC();
    void pushPickupVC();

    const std::shared_ptr<platform::UIScrollView>& scrollView() const { return scrollView_; }
    const std::vector<Item>& itemsArray() const { return itemsArray_; }

protected:
    HomeMoreVC() = default;

private:
    std::shared_ptr<platform::UIScrollView> scrollView_;
    std::vector<Item> itemsArray_;
};
