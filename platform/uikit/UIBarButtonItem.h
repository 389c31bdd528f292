#pragma once

// A button of a navigation bar: either a custom view the application made (shown as it is, its own
// touches and actions working as anywhere) or a title or image that the bar shows as a button of
// its own, which runs the item's action on touch-up-inside. The action is a std::function taking
// the item; `targetAction` makes one that holds its target weakly, as target-action does.
//
// The appearance proxy records the settings the application makes for all bar button items; the
// navigation bar reads the back button's title offset from it when it lays the back button out.

#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIBarItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIControl.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

class UIView;

enum UIBarButtonItemStyle {
    UIBarButtonItemStylePlain,
    UIBarButtonItemStyleBordered,
    UIBarButtonItemStyleDone,
};

enum UIBarButtonSystemItem {
    UIBarButtonSystemItemDone,
    UIBarButtonSystemItemCancel,
    UIBarButtonSystemItemEdit,
    UIBarButtonSystemItemSave,
    UIBarButtonSystemItemAdd,
    UIBarButtonSystemItemFlexibleSpace,
    UIBarButtonSystemItemFixedSpace,
};

enum UIBarMetrics {
    UIBarMetricsDefault,
    UIBarMetricsLandscapePhone,
};

struct UIOffset {
    CGFloat horizontal = 0;
    CGFloat vertical = 0;
    bool operator==(const UIOffset&) const = default;
};

inline UIOffset UIOffsetMake(CGFloat horizontal, CGFloat vertical) { return { horizontal, vertical }; }

class UIBarButtonItem : public UIBarItem, public std::enable_shared_from_this<UIBarButtonItem> {
public:
    using Action = std::function<void(const std::shared_ptr<UIBarButtonItem>& sender)>;

    static std::shared_ptr<UIBarButtonItem> createWithCustomView(std::shared_ptr<UIView> customView);
    static std::shared_ptr<UIBarButtonItem> createWithTitle(std::optional<std::string> title,
        UIBarButtonItemStyle style, Action action);
    static std::shared_ptr<UIBarButtonItem> createWithImage(std::shared_ptr<const UIImage> image,
        UIBarButtonItemStyle style, Action action);
    static std::shared_ptr<UIBarButtonItem> createWithBarButtonSystemItem(UIBarButtonSystemItem systemItem,
        Action action);
    // An action that calls `method` on `target` while the target lives.
    template <class T>
    static Action targetAction(const std::shared_ptr<T>& target, void (T::*method)())
    {
        return bindWeak(target, [method](T& strong, const std::shared_ptr<UIBarButtonItem>&) { (strong.*method)(); });
    }

    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    // Fixed spaces: their width (negative widths pull the neighbours outwards).
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    std::optional<UIColor> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color);
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    void setTitleTextAttributes(const NSTextAttributes& attributes, UIControlState state);
    std::optional<NSTextAttributes> titleTextAttributesForState(UIControlState state) const;

    // Runs the action, as a tap on the bar's button for the item does.
    void sendAction();

    struct Appearance {
        void setBackButtonTitlePositionAdjustment(UIOffset adjustment, UIBarMetrics barMetrics);
        UIOffset backButtonTitlePositionAdjustmentForBarMetrics(UIBarMetrics barMetrics) const;
        void setTintColor(std::optional<UIColor> color) { tintColor = color; }
        void setTitleTextAttributes(const NSTextAttributes& attributes, UIControlState state)
        {
            titleTextAttributes[state] = attributes;
        }

        std::map<UIBarMetrics, UIOffset> backButtonTitlePositionAdjustment;
        std::optional<UIColor> tintColor;
        std::map<UIControlState, NSTextAttributes> titleTextAttributes;
    };
    static Appearance& appearance();
    static void resetAppearanceForTesting();

private:
    UIBarButtonItem() = default;

    std::shared_ptr<UIView> customView_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    Action action_;
    CGFloat width_ = 0;
    std::optional<UIColor> tintColor_;
    std::optional<UIBarButtonSystemItem> systemItem_;
    std::map<UIControlState, NSTextAttributes> titleTextAttributes_;
};

} // namespace platform
