#pragma once

// What a navigation bar shows for one screen: the title (or a title view), the buttons on either
// side and the back button the next screen shows to come back here. Each view controller has one;
// its navigation controller hands the items of its stack to the bar, which registers as the
// items' host and refreshes when the top item changes.

#include "platform/uikit/UIBarItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UIBarButtonItem;
class UIView;

class UINavigationItem {
public:
    static std::shared_ptr<UINavigationItem> create(std::optional<std::string> title = std::nullopt);
    UINavigationItem(const UINavigationItem&) = delete;
    UINavigationItem& operator=(const UINavigationItem&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    // Shown in place of the title when set.
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);
    // The back button of the screen above this one; null: one titled after this item.
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backBarButtonItem_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);
    void setHidesBackButton(bool hides, bool animated);

    // The first of the left (right) items; setting one replaces them all.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated);
    // From the right edge inwards, as on the platform.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated);

    // The navigation bar showing the item.
    void setHost(std::weak_ptr<UIBarItemHost> host) { host_ = std::move(host); }

private:
    UINavigationItem() = default;
    void changed();

    std::optional<std::string> title_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem_;
    bool hidesBackButton_ = false;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems_;
    std::weak_ptr<UIBarItemHost> host_;
};

} // namespace platform
