#include "platform/uikit/UIBarItem.h"

namespace platform {

void UIBarItem::setTitle(std::optional<std::string> title)
{
    title_ = std::move(title);
    changed();
}

void UIBarItem::setImage(std::shared_ptr<const UIImage> image)
{
    image_ = std::move(image);
    changed();
}

void UIBarItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    changed();
}

void UIBarItem::setImageInsets(const UIEdgeInsets& insets)
{
    imageInsets_ = insets;
    changed();
}

void UIBarItem::changed()
{
    if (auto host = host_.lock())
        host->barItemDidChange();
}

} // namespace platform
