#pragma once

// The promotion links screen ("推广链接"): asks the service for the promoter's phone and PC links
// under a progress view that a tap cancels, shows each in a panel with a copy button and a row of
// four share tiles (Natter moments, Natter chat, Orchard, KW friend; see ShareTargets), draws the
// phone link as a QR image and saves that image to the photo album.
//
// A link that is missing or blank is never shared ("分享链接不能为空"), and only an image the QR
// view holds is saved; a link too long for a QR code is still shown, copied and shared. The
// screen observes the Natter share success ("ntinsuccess") and shows "分享成功" once after a
// moments share. It ends its network manager, cancelling the request, when it goes.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/widgets/ShareButton.h"
#include "platform/uikit/UIViewController.h"

class VcNetManager;

namespace platform {
class NSError;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UIPasteboard;
class UIScrollView;
} // namespace platform

class LinkTableVC : public platform::UIViewController, public ShareButtonDelegate {
public:
    static std::shared_ptr<LinkTableVC> create();
    ~LinkTableVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void asynRequestLinkData();
    void clickedCopyBtnDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedCopyBtnDrag(const std::shared_ptr<platform::UIButton>& button);
    void clickedCopyBtn(const std::shared_ptr<platform::UIButton>& button);
    void clickedSaveDownBtn(const std::shared_ptr<platform::UIButton>& button);
    void clickedSaveDragBtn(const std::shared_ptr<platform::UIButton>& button);
    void clickedSaveBtn(const std::shared_ptr<platform::UIButton>& button);
    void saveImageToPhotos(const std::shared_ptr<const platform::UIImage>& image);
    void imageDidFinishSavingWithError(const std::optional<platform::NSError>& error);

    // ShareButtonDelegate: a share tile of either panel.
    void clickedShareButton(const std::shared_ptr<ShareButton>& button) override;
    nlohmann::json& currentNavContext();
    uint64_t shareControlFlags();
    void handleSendResult(int code);
    void handleNTResultWith(bool sent);
    void showSuccessAlert();
    void handelQHMAWith(const std::string& eventID, const std::string& toUrl);

    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return _backgroundSV; }
    const std::shared_ptr<platform::UIView>& phoneLinkView() const { return _phoneLinkView; }
    const std::shared_ptr<platform::UIView>& pcLinkView() const { return _pcLinkView; }
    const std::shared_ptr<platform::UILabel>& phoneLinkLab() const { return _phoneLinkLab; }
    const std::shared_ptr<platform::UILabel>& pcLinkLab() const { return _pcLinkLab; }
    const std::shared_ptr<platform::UIImageView>& qrcodeIV() const { return _qrcodeIV; }
    const std::optional<std::string>& phoneShareURL() const { return _phoneShareURL; }
    const std::optional<std::string>& pcShareURL() const { return _pcShareURL; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManger; }

    static constexpr long phoneCopyTag = 100;
    static constexpr long pcCopyTag = 101;
    static constexpr long phoneShareAreaTag = 200;
    static constexpr long pcShareAreaTag = 201;

protected:
    LinkTableVC() = default;

private:
    void addUserBGView();
    void addPhoneShareView();
    void addPCShareView();
    // The "发送到:" area with its four tiles, as a subview of `panel` at `y`.
    void addShareArea(const std::shared_ptr<platform::UIView>& panel, platform::CGFloat y, long tag);
    void handleLinkReply(const std::optional<nlohmann::json>& reply);

    std::shared_ptr<platform::UIScrollView> _backgroundSV;
    std::shared_ptr<platform::UIView> _phoneLinkView;
    std::shared_ptr<platform::UIView> _pcLinkView;
    std::shared_ptr<platform::UILabel> _phoneLinkLab;
    std::shared_ptr<platform::UILabel> _pcLinkLab;
    std::shared_ptr<platform::UIImageView> _qrcodeIV;
    std::shared_ptr<platform::UIPasteboard> _pasteboard;
    std::optional<std::string> _phoneShareURL;
    std::optional<std::string> _pcShareURL;
    bool _isShowSuccessAlert = false;
    std::shared_ptr<VcNetManager> _vcNetManger;
};
