#pragma once

// The common part of the items that bars show: navigation bar buttons (UIBarButtonItem) and tab
// bar items (UITabBarItem). An item is a value-like model; the bar view showing it registers as
// its host (held weakly) and is told when the item changes, so a title or badge set on the item
// shows at once.

#include "platform/uikit/CGGeometry.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class UIImage;

// What a bar view showing an item hears when the item changes.
class UIBarItemHost {
public:
    virtual ~UIBarItemHost() = default;
    virtual void barItemDidChange() = 0;
};

class UIBarItem {
public:
    virtual ~UIBarItem() = default;
    UIBarItem(const UIBarItem&) = delete;
    UIBarItem& operator=(const UIBarItem&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<const UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<const UIImage> image);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    const UIEdgeInsets& imageInsets() const { return imageInsets_; }
    void setImageInsets(const UIEdgeInsets& insets);

    // The bar view showing the item (one at a time).
    void setHost(std::weak_ptr<UIBarItemHost> host) { host_ = std::move(host); }

protected:
    UIBarItem() = default;
    void changed();

private:
    std::optional<std::string> title_;
    std::shared_ptr<const UIImage> image_;
    bool enabled_ = true;
    long tag_ = 0;
    UIEdgeInsets imageInsets_;
    std::weak_ptr<UIBarItemHost> host_;
};

} // namespace platform
