#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIView.h"

namespace platform {

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::createWithCustomView(std::shared_ptr<UIView> customView)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem());
    item->customView_ = std::move(customView);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::createWithTitle(std::optional<std::string> title,
    UIBarButtonItemStyle style, Action action)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem());
    item->setTitle(std::move(title));
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::createWithImage(std::shared_ptr<const UIImage> image,
    UIBarButtonItemStyle style, Action action)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem());
    item->setImage(std::move(image));
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::createWithBarButtonSystemItem(UIBarButtonSystemItem systemItem,
    Action action)
{
    static const char* const titles[] = { "完成", "取消", "编辑", "存储", "+", "", "" };
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem());
    item->systemItem_ = systemItem;
    item->setTitle(std::string(titles[systemItem]));
    item->style_ = systemItem == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone : UIBarButtonItemStylePlain;
    item->action_ = std::move(action);
    return item;
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view)
{
    customView_ = std::move(view);
    changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style)
{
    style_ = style;
    changed();
}

void UIBarButtonItem::setWidth(CGFloat width)
{
    width_ = width;
    changed();
}

void UIBarButtonItem::setTintColor(std::optional<UIColor> color)
{
    tintColor_ = color;
    changed();
}

void UIBarButtonItem::setTitleTextAttributes(const NSTextAttributes& attributes, UIControlState state)
{
    titleTextAttributes_[state] = attributes;
    changed();
}

std::optional<NSTextAttributes> UIBarButtonItem::titleTextAttributesForState(UIControlState state) const
{
    if (auto it = titleTextAttributes_.find(state); it != titleTextAttributes_.end())
        return it->second;
    return std::nullopt;
}

void UIBarButtonItem::sendAction()
{
    if (!isEnabled() || !action_)
        return;
    // The action may drop the last reference to the item (a screen replacing its buttons).
    const auto self = shared_from_this();
    const Action action = action_;
    action(self);
}

void UIBarButtonItem::Appearance::setBackButtonTitlePositionAdjustment(UIOffset adjustment, UIBarMetrics barMetrics)
{
    backButtonTitlePositionAdjustment[barMetrics] = adjustment;
}

UIOffset UIBarButtonItem::Appearance::backButtonTitlePositionAdjustmentForBarMetrics(UIBarMetrics barMetrics) const
{
    if (auto it = backButtonTitlePositionAdjustment.find(barMetrics); it != backButtonTitlePositionAdjustment.end())
        return it->second;
    return {};
}

UIBarButtonItem::Appearance& UIBarButtonItem::appearance()
{
    static Appearance proxy;
    return proxy;
}

void UIBarButtonItem::resetAppearanceForTesting() { appearance() = Appearance {}; }

} // namespace platform
