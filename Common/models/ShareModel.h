#pragma once

// What the general web page's share panel sends: the home page and the hot-goods list fill one
// field by field (the hot goods use the title "热卖商品", the product name as description and the
// product page as link).

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {
class UIImage;
}

class ShareModel {
public:
    static std::shared_ptr<ShareModel> create();

    const std::optional<std::string>& shareTitle() const { return shareTitle_; }
    void setShareTitle(std::optional<std::string> shareTitle) { shareTitle_ = std::move(shareTitle); }
    const std::optional<std::string>& shareDescription() const { return shareDescription_; }
    void setShareDescription(std::optional<std::string> shareDescription)
    {
        shareDescription_ = std::move(shareDescription);
    }
    const std::optional<std::string>& shareLinkUrl() const { return shareLinkUrl_; }
    void setShareLinkUrl(std::optional<std::string> shareLinkUrl) { shareLinkUrl_ = std::move(shareLinkUrl); }
    // The picture already on screen, sent as the thumbnail.
    const std::shared_ptr<const platform::UIImage>& shareImg() const { return shareImg_; }
    void setShareImg(std::shared_ptr<const platform::UIImage> shareImg) { shareImg_ = std::move(shareImg); }
    const std::optional<std::string>& shareImgUrl() const { return shareImgUrl_; }
    void setShareImgUrl(std::optional<std::string> shareImgUrl) { shareImgUrl_ = std::move(shareImgUrl); }

private:
    ShareModel() = default;

    std::optional<std::string> shareTitle_;
    std::optional<std::string> shareDescription_;
    std::optional<std::string> shareLinkUrl_;
    std::shared_ptr<const platform::UIImage> shareImg_;
    std::optional<std::string> shareImgUrl_;
};
