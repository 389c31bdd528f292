#include "platform/uikit/UITabBarItem.h"

namespace platform {

std::shared_ptr<UITabBarItem> UITabBarItem::create() { return std::shared_ptr<UITabBarItem>(new UITabBarItem()); }

std::shared_ptr<UITabBarItem> UITabBarItem::createWithTitle(std::optional<std::string> title,
    std::shared_ptr<const UIImage> image, std::shared_ptr<const UIImage> selectedImage)
{
    auto item = create();
    item->setTitle(std::move(title));
    item->setImage(std::move(image));
    item->setSelectedImage(std::move(selectedImage));
    return item;
}

std::shared_ptr<UITabBarItem> UITabBarItem::createWithTitle(std::optional<std::string> title,
    std::shared_ptr<const UIImage> image, long tag)
{
    auto item = create();
    item->setTitle(std::move(title));
    item->setImage(std::move(image));
    item->setTag(tag);
    return item;
}

void UITabBarItem::setSelectedImage(std::shared_ptr<const UIImage> image)
{
    selectedImage_ = std::move(image);
    changed();
}

void UITabBarItem::setBadgeValue(std::optional<std::string> value)
{
    badgeValue_ = std::move(value);
    changed();
}

} // namespace platform
