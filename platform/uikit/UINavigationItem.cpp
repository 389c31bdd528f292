#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

namespace platform {

std::shared_ptr<UINavigationItem> UINavigationItem::create(std::optional<std::string> title)
{
    std::shared_ptr<UINavigationItem> item(new UINavigationItem());
    item->title_ = std::move(title);
    return item;
}

void UINavigationItem::setTitle(std::optional<std::string> title)
{
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    titleView_ = std::move(view);
    changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    backBarButtonItem_ = std::move(item);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides)
{
    hidesBackButton_ = hides;
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) { setHidesBackButton(hides); }

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return leftItems_.empty() ? nullptr : leftItems_.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    leftItems_.clear();
    if (item)
        leftItems_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool)
{
    setLeftBarButtonItem(std::move(item));
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    leftItems_.clear();
    for (auto& item : items)
        if (item)
            leftItems_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool)
{
    setLeftBarButtonItems(std::move(items));
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return rightItems_.empty() ? nullptr : rightItems_.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    rightItems_.clear();
    if (item)
        rightItems_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool)
{
    setRightBarButtonItem(std::move(item));
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    rightItems_.clear();
    for (auto& item : items)
        if (item)
            rightItems_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool)
{
    setRightBarButtonItems(std::move(items));
}

void UINavigationItem::changed()
{
    if (auto host = host_.lock())
        host->barItemDidChange();
}

} // namespace platform
