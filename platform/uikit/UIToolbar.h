#pragma once

// A bar of buttons, 44 points high, usually at the bottom of a screen. It shows its items from
// left to right: buttons the bar makes for titled or pictured items (see UIBarButtonItemView),
// custom views as they are, fixed spaces of their width and flexible spaces that share what room
// is left. Margins are 12 points at both ends and 8 between items, as on the phone. The toolbar
// hosts its items, so a title or state set on an item later shows at once.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIBarItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

namespace platform {

class UIBarButtonItem;

enum UIBarStyle : long {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

class UIToolbar : public UIView, public UIBarItemHost {
public:
    static std::shared_ptr<UIToolbar> create(const CGRect& frame = CGRectZero);
    static constexpr CGFloat barHeight = 44;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) { setItems(std::move(items), false); }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);

    // The view showing each item (null for spaces), in the items' order.
    const std::vector<std::shared_ptr<UIView>>& itemViews() const { return itemViews_; }

    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;
    void barItemDidChange() override;

protected:
    UIToolbar() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void updateBackground();
    // Makes the views of the items anew.
    void rebuildItemViews();

    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
    std::optional<UIColor> barTintColor_;
};

} // namespace platform
