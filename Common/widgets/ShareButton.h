#pragma once

// A tile: an icon above a one-line caption, the whole tile tappable. The home page builds its grid
// of business tiles from it and the promotion-link screen its row of share targets; the owner
// tells tiles apart by the tags it gives them and hears of a tap through the weak delegate, which
// is handed the tile itself. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
} // namespace platform

class ShareButton;

class ShareButtonDelegate {
public:
    virtual ~ShareButtonDelegate() = default;
    virtual void clickedShareButton(const std::shared_ptr<ShareButton>& /*button*/) { }
};

class ShareButton : public platform::UIView {
public:
    // -[ShareButton initWithFrame:imageSize:]: the icon centred at the top, the caption 8 points
    // below it across the tile.
    static std::shared_ptr<ShareButton> create(const platform::CGRect& frame, platform::CGSize imageSize);

    void setShareViewText(const std::string& text);
    // The icon shows the first image; the second is kept for a pressed look nothing shows.
    void setShareViewImage(const std::string& imageName, const std::string& highlightedImageName);
    void clickedShareBtnDown() { }
    void clickedShareBtn();

    std::shared_ptr<ShareButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ShareButtonDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::UIImageView>& iconIV() const { return iconIV_; }
    const std::shared_ptr<platform::UILabel>& titleLab() const { return titleLab_; }
    const std::shared_ptr<const platform::UIImage>& normalImage() const { return normalImage_; }
    const std::shared_ptr<const platform::UIImage>& highlightImage() const { return highlightImage_; }

protected:
    ShareButton() = default;

private:
    void build(platform::CGSize imageSize);

    std::shared_ptr<platform::UIImageView> iconIV_;
    std::shared_ptr<platform::UILabel> titleLab_;
    std::shared_ptr<const platform::UIImage> normalImage_;
    std::shared_ptr<const platform::UIImage> highlightImage_;
    std::weak_ptr<ShareButtonDelegate> delegate_;
};
