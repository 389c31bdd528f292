#pragma once

// The bar across the top of a navigation controller's view, 44 points high below the 20-point
// status bar. It shows its top item: the title (or the item's title view) centred, the item's left
// buttons from the left edge (or, when it has none and an item lies below it, the back button),
// its right buttons from the right edge. Buttons of items without a custom view, and the back
// button, are UIButtons the bar makes; a custom view is placed as it is, keeping its size, centred
// on the bar's height. Margins are 16 points at both ends and 8 between buttons; the back button
// starts 8 points in.
//
// The back button shows the back indicator image and the back title (the item below's back item's
// title, else its title, else "返回"), the title moved by the bar button items' appearance
// (backButtonTitlePositionAdjustment; a far offset takes it off the screen, as the application
// does). A tap on it asks the delegate (the navigation controller) to go back.
//
// The appearance proxy records what the application sets for all navigation bars; a bar takes
// those settings when it is created.

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarItem.h"
#include "platform/uikit/UIView.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class UIBarButtonItem;
class UIButton;
class UIImage;
class UILabel;
class UINavigationBar;
class UINavigationItem;

// Bars are translucent by default from system version 7 on; below it they are opaque and the
// content starts under them. Read from the device when a bar is made.
bool barsTranslucentByDefault();

class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    // The back button was tapped: answer whether the bar should pop the item itself.
    virtual bool navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>& /*navigationBar*/,
        const std::shared_ptr<UINavigationItem>& /*item*/)
    {
        return true;
    }
};

class UINavigationBar : public UIView, public UIBarItemHost {
public:
    static std::shared_ptr<UINavigationBar> create(const CGRect& frame = CGRectZero);

    static constexpr CGFloat barHeight = 44;

    // Items, bottom to top; the bar shows the top one.
    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated);
    void pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated);
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<UINavigationItem> topItem() const;
    std::shared_ptr<UINavigationItem> backItem() const;

    // Look. The tint colour (UIView's) colours the buttons.
    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    const NSTextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(const NSTextAttributes& attributes);
    const std::shared_ptr<const UIImage>& backIndicatorImage() const { return backIndicatorImage_; }
    void setBackIndicatorImage(std::shared_ptr<const UIImage> image);
    const std::shared_ptr<const UIImage>& backIndicatorTransitionMaskImage() const { return backIndicatorMask_; }
    void setBackIndicatorTransitionMaskImage(std::shared_ptr<const UIImage> image)
    {
        backIndicatorMask_ = std::move(image);
    }

    // The bar's background picture for the default metrics, drawn stretched over the whole bar
    // below its buttons and title (null: the bar's colour). Other metrics are recorded only.
    std::shared_ptr<const UIImage> backgroundImageForBarMetrics(UIBarMetrics barMetrics) const;
    void setBackgroundImage(std::shared_ptr<const UIImage> image, UIBarMetrics barMetrics);

    std::shared_ptr<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

    // What the bar shows: the title label (null while a title view shows) and the back button
    // (null when none shows).
    std::shared_ptr<UILabel> titleLabel() const { return titleLabel_; }
    std::shared_ptr<UIButton> backButton() const { return backButton_; }

    struct Appearance {
        void setTintColor(std::optional<UIColor> color) { tintColor = color; }
        void setBarTintColor(std::optional<UIColor> color) { barTintColor = color; }
        void setTranslucent(bool value) { translucent = value; }
        void setTitleTextAttributes(const NSTextAttributes& attributes) { titleTextAttributes = attributes; }
        void setBackIndicatorImage(std::shared_ptr<const UIImage> image) { backIndicatorImage = std::move(image); }
        void setBackIndicatorTransitionMaskImage(std::shared_ptr<const UIImage> image)
        {
            backIndicatorTransitionMaskImage = std::move(image);
        }

        std::optional<UIColor> tintColor;
        std::optional<UIColor> barTintColor;
        std::optional<bool> translucent;
        std::optional<NSTextAttributes> titleTextAttributes;
        std::shared_ptr<const UIImage> backIndicatorImage;
        std::shared_ptr<const UIImage> backIndicatorTransitionMaskImage;
    };
    static Appearance& appearance();
    static void resetAppearanceForTesting();

    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;
    void barItemDidChange() override;

protected:
    UINavigationBar() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void rebuild();
    void layoutContent();
    void backButtonTapped();
    std::shared_ptr<UIView> viewForItem(const std::shared_ptr<UIBarButtonItem>& item);
    void updateBackground();

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    std::optional<UIColor> barTintColor_;
    bool translucent_ = true;
    NSTextAttributes titleTextAttributes_;
    std::shared_ptr<const UIImage> backIndicatorImage_;
    std::shared_ptr<const UIImage> backIndicatorMask_;
    std::weak_ptr<UINavigationBarDelegate> delegate_;
    // The views showing the top item, in the bar.
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIButton> backButton_;
    // The title the back button would show with room enough (the previous item's).
    std::string backButtonTitle_;
    std::vector<std::pair<std::shared_ptr<UIBarButtonItem>, std::shared_ptr<UIView>>> leftViews_;
    std::vector<std::pair<std::shared_ptr<UIBarButtonItem>, std::shared_ptr<UIView>>> rightViews_;
    std::map<UIBarMetrics, std::shared_ptr<const UIImage>> backgroundImages_;
    // Shows the default metrics' background picture, bottom-most.
    std::shared_ptr<UIView> backgroundImageView_;
};

} // namespace platform
