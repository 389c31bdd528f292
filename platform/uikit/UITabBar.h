#pragma once

// The bar of tabs along the bottom of a tab bar controller, 49 points high. Each item is shown by a
// UITabBarButton of equal width: the item's image (its selected image while selected) above its
// title, in the tint colour while selected and grey otherwise, and its badge, when it has one, as
// a red rounded label at the image's top right. A tap on a button (touch-up-inside) tells the
// delegate, which decides the selection; the bar does not change its selection on its own.

#include "platform/uikit/UIBarItem.h"
#include "platform/uikit/UIControl.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class UIImageView;
class UILabel;
class UITabBar;
class UITabBarItem;

class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    virtual void tabBarDidSelectItem(const std::shared_ptr<UITabBar>& /*tabBar*/,
        const std::shared_ptr<UITabBarItem>& /*item*/)
    {
    }
};

// One tab's button in the bar; the item's host while it shows it.
class UITabBarButton : public UIControl, public UIBarItemHost {
public:
    static std::shared_ptr<UITabBarButton> create(const std::shared_ptr<UITabBarItem>& item);

    const std::shared_ptr<UITabBarItem>& item() const { return item_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // Hidden while the item has no badge.
    const std::shared_ptr<UILabel>& badgeLabel() const { return badgeLabel_; }

    void barItemDidChange() override;
    void layoutSubviews() override;

protected:
    UITabBarButton() = default;
    void stateDidChange() override;

private:
    void update();

    std::shared_ptr<UITabBarItem> item_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> badgeLabel_;
};

class UITabBar : public UIView {
public:
    static std::shared_ptr<UITabBar> create(const CGRect& frame = CGRectZero);

    static constexpr CGFloat barHeight = 49;

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items);
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_; }
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);

    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::shared_ptr<UITabBarButton>>& buttons() const { return buttons_; }

    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;

protected:
    UITabBar() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void buttonTapped(const std::shared_ptr<UITabBarButton>& button);
    void layoutButtons();

    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::shared_ptr<UITabBarItem> selectedItem_;
    std::vector<std::shared_ptr<UITabBarButton>> buttons_;
    std::optional<UIColor> barTintColor_;
    bool translucent_ = true;
    std::weak_ptr<UITabBarDelegate> delegate_;
};

} // namespace platform
