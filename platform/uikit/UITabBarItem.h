#pragma once

// A tab's entry in the tab bar: title, image, the image shown while selected, and a badge. The
// images keep their rendering mode (UIImage::renderingMode): an "always original" image is shown
// in its own colours, any other is tinted by the bar.

#include "platform/uikit/UIBarItem.h"

namespace platform {

class UITabBarItem : public UIBarItem {
public:
    static std::shared_ptr<UITabBarItem> create();
    // initWithTitle:image:selectedImage:
    static std::shared_ptr<UITabBarItem> createWithTitle(std::optional<std::string> title,
        std::shared_ptr<const UIImage> image, std::shared_ptr<const UIImage> selectedImage);
    // initWithTitle:image:tag:
    static std::shared_ptr<UITabBarItem> createWithTitle(std::optional<std::string> title,
        std::shared_ptr<const UIImage> image, long tag);

    // Null: the image is shown, tinted, while selected.
    const std::shared_ptr<const UIImage>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<const UIImage> image);
    // Null: no badge.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value);

private:
    UITabBarItem() = default;

    std::shared_ptr<const UIImage> selectedImage_;
    std::optional<std::string> badgeValue_;
};

} // namespace platform
