/*
 * Builds the promotion links screen in a scroll view. The phone panel holds a link label, a copy
 * button, share tiles and a QR image; the PC panel below it holds a link label, a copy button and
 * share tiles. viewDidLoad lays out the panels in order, because each one reads frames of the one
 * before. It then sizes the scroll content to the PC panel's bottom and requests the links, and
 * handleLinkReply fills the labels and the QR image. Tags on the copy buttons and the share areas
 * tell the handlers which panel a tap came from. A moments share sets _isShowSuccessAlert, and the
 * Natter success notification clears it.
 */
#include "modules/promoter/web/LinkTableVC.h"

#include "Common/categories/NSStringQRCode.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "modules/promoter/web/NatterShareSuccess.h"
#include "modules/promoter/web/ShareTargets.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Every tile shares the same title, description and image; only the link differs between the two
// panels.
constexpr char kLinkShareTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kLinkShareDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";
constexpr char kLinkShareImage[] = "share_logo";
// The page name used for both the page-view report and every click report of this screen.
constexpr char kLinkPage[] = "tuiguang";
// The side length in points of both the QR image view and the code generated for it.
constexpr platform::CGFloat kLinkQRSize = 129;

platform::UIColor linkBrandRed() { return platform::UIColor::rgb255(232, 76, 61); }

// A link worth a QR image or a save: more than one character.
bool linkIsLongEnough(const std::optional<std::string>& link) { return link && platform::NSString::length(*link) > 1; }

// True when there is no link or the link is only whitespace and newlines. For example, " \n" is
// blank and " a " is not.
bool linkIsBlank(const std::optional<std::string>& link)
{
    return !link
        || platform::NSString::stringByTrimmingCharactersInSet(*link,
            platform::NSCharacterSet::whitespaceAndNewlineCharacterSet())
               .empty();
}

// The copy and save buttons: brand-red outline, red while pressed.
std::shared_ptr<platform::UIButton> linkOutlinedButton(const platform::CGRect& frame, const std::string& title,
    long tag)
{
    // The tag is what clickedCopyBtn reads to pick the phone or the PC link.
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame(frame);
    button->setTag(tag);
    button->setTitle(title, platform::UIControlStateNormal);
    button->setTitleColor(linkBrandRed(), platform::UIControlStateNormal);
    button->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateHighlighted);
    button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(14));
    button->setBackgroundColor(platform::UIColor::whiteColor());
    button->layer().setCornerRadius(4);
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(linkBrandRed());
    return button;
}

// These are the ways a press ends without a tap inside, and each one turns the background back to
// white. The TouchUpInside handlers reset it as well.
constexpr platform::UIControlEvents kLinkReleaseEvents = platform::UIControlEventTouchDragExit
    | platform::UIControlEventTouchCancel | platform::UIControlEventValueChanged;

} // namespace

std::shared_ptr<LinkTableVC> LinkTableVC::create()
{
    std::shared_ptr<LinkTableVC> controller(new LinkTableVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

LinkTableVC::~LinkTableVC()
{
    // Cancels any running links request and drops this screen's notification registrations from
    // the default center.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LinkTableVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    setTitle(std::string("推广链接"));
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    // Cleared before observing, so a success notification that arrives before any share shows
    // nothing.
    _isShowSuccessAlert = false;
    _vcNetManger = VcNetManager::initWithVc(sharedAs<LinkTableVC>());
    NatterShareSuccess::observe(sharedAs<LinkTableVC>(), &LinkTableVC::showSuccessAlert);
    _pasteboard = platform::UIPasteboard::generalPasteboard();
    // The order matters because each panel reads earlier frames. The phone panel at y 13, height
    // 390, ends at 403; the PC panel then starts 13 below at 416 and ends at 636, which becomes
    // the content height.
    addUserBGView();
    addPhoneShareView();
    addPCShareView();
    _backgroundSV->setContentSize({ _backgroundSV->frame().size.width, platform::CGRectGetMaxY(_pcLinkView->frame()) });
    // The request goes last because handleLinkReply writes into the labels and the QR view built
    // above.
    asynRequestLinkData();
}

void LinkTableVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    ProfileStyle::sendPageView(kLinkPage, "wode");
}

void LinkTableVC::addUserBGView()
{
    const platform::CGFloat width = ProfileStyle::screenWidth();
    // The scroll view is 64 points shorter than the screen when systemIsAtLeast8 holds, and full
    // height otherwise.
    const platform::CGFloat height = ProfileStyle::screenHeight() - (ProfileStyle::systemIsAtLeast8() ? 64 : 0);
    _backgroundSV = platform::UIScrollView::create({ 0, 0, width, height });
    _backgroundSV->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(_backgroundSV);
}

void LinkTableVC::addShareArea(const std::shared_ptr<platform::UIView>& panel, platform::CGFloat y, long tag)
{
    using ProfileStyle::grey;
    const platform::CGFloat w = _backgroundSV->frame().size.width;
    auto area = platform::UIView::create({ 0, y, w, 140 });
    area->setTag(tag);
    auto label = ProfileStyle::label({ 15, 10, 150, 14 }, "发送到:", 14, grey(64));
    area->addSubview(label);
    const auto self = sharedAs<LinkTableVC>();
    // Tiles sit 75 points apart from x 20, so tile i=3 is at 245. Their y is the label's bottom
    // (10+14=24) plus 15, which is 39.
    for (std::size_t i = 0; i < ShareTargets::targets.size(); ++i) {
        auto tile = ShareButton::create({ 20 + 75 * static_cast<platform::CGFloat>(i),
                                            platform::CGRectGetMaxY(label->frame()) + 15, 60, 75 },
            { 53, 53 });
        tile->setShareViewImage(ShareTargets::targets[i].tileIcon, "");
        tile->setShareViewText(ShareTargets::targets[i].tileTitle);
        // Tags start at 1, so clickedShareButton maps tag t to Kind t-1. A tag of 0 would clash
        // with the default of an untagged view.
        tile->setTag(static_cast<long>(i) + 1);
        tile->setDelegate(std::static_pointer_cast<ShareButtonDelegate>(self));
        area->addSubview(tile);
    }
    // The separator sits on the last half point of the 140-point area.
    area->addSubview(ProfileStyle::line({ 15, 139.5, w - 15, 0.5 }, grey(204)));
    panel->addSubview(area);
}

void LinkTableVC::addPhoneShareView()
{
    using ProfileStyle::grey;
    const platform::CGFloat w = _backgroundSV->frame().size.width;
    const auto self = sharedAs<LinkTableVC>();
    // The 390-point panel stacks three areas: the link area at 0–62, the share area at 62–202 and
    // the QR area at 202–382.
    _phoneLinkView = platform::UIView::create({ 0, 13, w, 390 });
    _phoneLinkView->setBackgroundColor(platform::UIColor::whiteColor());
    _phoneLinkView->addSubview(ProfileStyle::line({ 0, 0, w, 0.5 }, grey(204)));
    _phoneLinkView->addSubview(ProfileStyle::line({ 0, 389.5, w, 0.5 }, grey(204)));

    auto linkArea = platform::UIView::create({ 0, 0, w, 62 });
    auto header = ProfileStyle::label({ 15, 15, 150, 12 }, "推广链接 (手机访问) :", 14, grey(64));
    linkArea->addSubview(header);
    _phoneLinkLab
        = ProfileStyle::label({ 15, platform::CGRectGetMaxY(header->frame()) + 3, w - 78, 16 }, "", 14, grey(129));
    linkArea->addSubview(_phoneLinkLab);
    // Centered vertically in the 62-point area: (62-23)/2 = 19.5.
    auto copy = linkOutlinedButton({ w - 60, (62 - 23) / 2.0, 45, 23 }, "复制", phoneCopyTag);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtnDown, platform::UIControlEventTouchDown);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtnDrag, kLinkReleaseEvents);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtn, platform::UIControlEventTouchUpInside);
    linkArea->addSubview(copy);
    linkArea->addSubview(ProfileStyle::line({ 15, 61.5, w - 15, 0.5 }, grey(204)));
    _phoneLinkView->addSubview(linkArea);

    addShareArea(_phoneLinkView, 62, phoneShareAreaTag);

    auto qrArea = platform::UIView::create({ 0, 202, w, 180 });
    auto scan = ProfileStyle::label({ 15, 10, 150, 14 }, "扫一扫:", 14, grey(64));
    qrArea->addSubview(scan);
    // The save button has tag 0 because clickedSaveBtn never reads a tag.
    auto save = linkOutlinedButton({ w - 60, 10, 45, 23 }, "保存", 0);
    save->addTarget(self, &LinkTableVC::clickedSaveDownBtn, platform::UIControlEventTouchDown);
    save->addTarget(self, &LinkTableVC::clickedSaveDragBtn, kLinkReleaseEvents);
    save->addTarget(self, &LinkTableVC::clickedSaveBtn, platform::UIControlEventTouchUpInside);
    qrArea->addSubview(save);
    // Centered on the screen width, not the panel width. Its y is 10+14+20 = 44, so the 129-point
    // image ends at 173, inside the 180-point area.
    _qrcodeIV = platform::UIImageView::create({ (ProfileStyle::screenWidth() - kLinkQRSize) / 2,
        platform::CGRectGetMaxY(scan->frame()) + 20, kLinkQRSize, kLinkQRSize });
    _qrcodeIV->setBackgroundColor(platform::UIColor::clearColor());
    qrArea->addSubview(_qrcodeIV);
    _phoneLinkView->addSubview(qrArea);

    _backgroundSV->addSubview(_phoneLinkView);
}

void LinkTableVC::addPCShareView()
{
    using ProfileStyle::grey;
    const platform::CGFloat w = _backgroundSV->frame().size.width;
    const auto self = sharedAs<LinkTableVC>();
    // The PC panel is 220 tall: the link area at 0–55 and the share area at 55–195.
    _pcLinkView = platform::UIView::create({ 0, platform::CGRectGetMaxY(_phoneLinkView->frame()) + 13, w, 220 });
    _pcLinkView->setBackgroundColor(platform::UIColor::whiteColor());
    _pcLinkView->addSubview(ProfileStyle::line({ 0, 0, w, 0.5 }, grey(204)));
    _pcLinkView->addSubview(ProfileStyle::line({ 0, 219.5, w, 0.5 }, grey(204)));

    auto linkArea = platform::UIView::create({ 0, 0, w, 55 });
    auto header = ProfileStyle::label({ 15, 10, 150, 14 }, "推广链接 (电脑访问) :", 14, grey(64));
    linkArea->addSubview(header);
    _pcLinkLab
        = ProfileStyle::label({ 15, platform::CGRectGetMaxY(header->frame()) + 3, w - 78, 16 }, "", 14, grey(129));
    linkArea->addSubview(_pcLinkLab);
    // (55-23)/2 = 16 centers the button in the 55-point link area.
    auto copy = linkOutlinedButton({ w - 60, (55 - 23) / 2.0, 45, 23 }, "复制", pcCopyTag);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtnDown, platform::UIControlEventTouchDown);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtnDrag, kLinkReleaseEvents);
    copy->addTarget(self, &LinkTableVC::clickedCopyBtn, platform::UIControlEventTouchUpInside);
    linkArea->addSubview(copy);
    linkArea->addSubview(ProfileStyle::line({ 15, 54.5, w - 15, 0.5 }, grey(204)));
    _pcLinkView->addSubview(linkArea);

    addShareArea(_pcLinkView, 55, pcShareAreaTag);
    _backgroundSV->addSubview(_pcLinkView);
}

void LinkTableVC::asynRequestLinkData()
{
    // The reply comes back through handleLinkReply on this screen.
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getPromotion(), sharedAs<LinkTableVC>(),
        &LinkTableVC::handleLinkReply);
}

void LinkTableVC::handleLinkReply(const std::optional<nlohmann::json>& reply)
{
    const auto data = HVKReplyEnvelope::dataDictionary(reply);
    // On a failed envelope or missing data, nothing changes: the labels stay empty and the QR view
    // keeps no image.
    if (!HVKReplyEnvelope::isSuccess(reply) || !data)
        return;
    _phoneShareURL = YRSafeCategory::stringForKeySafe(*data, "phoneLink");
    _pcShareURL = YRSafeCategory::stringForKeySafe(*data, "pcLink");
    // A link too long for a QR code leaves the image empty; saving then says so.
    if (linkIsLongEnough(_phoneShareURL))
        _qrcodeIV->setImage(NSStringQRCode::creatQRCodeForSize(*_phoneShareURL, kLinkQRSize, 0, 0, 0));
    // A missing link shows as an empty label, which the copy button then reports as not found.
    _phoneLinkLab->setText(_phoneShareURL.value_or(""));
    _pcLinkLab->setText(_pcShareURL.value_or(""));
}

void LinkTableVC::clickedCopyBtnDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(linkBrandRed());
}

void LinkTableVC::clickedCopyBtnDrag(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::whiteColor());
}

void LinkTableVC::clickedCopyBtn(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::whiteColor());
    // Tag 100 means phone and 101 means PC. Any other tag returns before copying or reporting.
    const bool phone = button->tag() == phoneCopyTag;
    if (!phone && button->tag() != pcCopyTag)
        return;
    // Copies the label text rather than the stored URL, so the copy is exactly what is shown.
    const std::string text = (phone ? _phoneLinkLab : _pcLinkLab)->text();
    if (!text.empty()) {
        _pasteboard->setString(text);
        CustomAlertView::showAlertMessage("复制成功", {});
    } else {
        CustomAlertView::showAlertMessage("该死，系统找不到链接了，无法复制", {});
    }
    // The click is reported whether or not anything was copied: event 1 for phone, 7 for PC.
    handelQHMAWith(phone ? "QHcountry_i_201507215|1" : "QHcountry_i_201507215|7", "");
}

void LinkTableVC::clickedSaveDownBtn(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(linkBrandRed());
}

void LinkTableVC::clickedSaveDragBtn(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::whiteColor());
}

void LinkTableVC::clickedSaveBtn(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::whiteColor());
    // Only an image the view holds goes to the album: a link without a QR code has none.
    if (linkIsLongEnough(_phoneShareURL) && _qrcodeIV->image())
        saveImageToPhotos(_qrcodeIV->image());
    else
        CustomAlertView::showAlertMessage("该死，系统找不到图片了，无法保存", {});
    // Reported with event 6 whether the image was saved or the alert was shown.
    handelQHMAWith("QHcountry_i_201507215|6", "");
}

void LinkTableVC::saveImageToPhotos(const std::shared_ptr<const platform::UIImage>& image)
{
    platform::UIImageWriteToSavedPhotosAlbum(image,
        platform::bindWeak(sharedAs<LinkTableVC>(), &LinkTableVC::imageDidFinishSavingWithError));
}

void LinkTableVC::imageDidFinishSavingWithError(const std::optional<platform::NSError>& error)
{
    // An error asks the user to turn on photo access in settings; no error reports the save as
    // done.
    const std::string message = error ? "保存失败,请到\"设置-隐私-照片\"里打开禾岭通权限" : "保存图片成功";
    platform::UIAlertView::create(std::string(), message, {}, std::string("确定"), {})->show();
}

void LinkTableVC::clickedShareButton(const std::shared_ptr<ShareButton>& button)
{
    // The panel is found through the tile's superview, which is the share area tagged in
    // addShareArea. A tile with no superview gives tag 0 and ends at the empty-link alert.
    const auto area = button ? button->superview() : nullptr;
    const long areaTag = area ? area->tag() : 0;
    const bool phone = areaTag == phoneShareAreaTag;
    const std::optional<std::string> link = phone ? _phoneShareURL
        : areaTag == pcShareAreaTag               ? _pcShareURL
                                                  : std::nullopt;
    // Neither a missing nor a blank link is sent anywhere.
    if ((!phone && areaTag != pcShareAreaTag) || linkIsBlank(link)) {
        CustomAlertView::showAlertMessage("分享链接不能为空", {});
        return;
    }
    const long tag = button->tag();
    // The tag is checked after the blank-link check, so a bad tag with a blank link still shows
    // the alert. A bad tag with a valid link returns silently and reports no click.
    if (tag < 1 || tag > static_cast<long>(ShareTargets::targets.size()))
        return;

    ShareTargets::Content content;
    content.title = kLinkShareTitle;
    content.description = kLinkShareDescription;
    content.link = link;
    content.image = platform::UIImage::imageNamed(kLinkShareImage);
    // Casting tag-1 to Kind relies on ShareTargets::targets listing the kinds in Kind order.
    const auto kind = static_cast<ShareTargets::Kind>(tag - 1);
    switch (kind) {
    case ShareTargets::Kind::NatterMoments:
    case ShareTargets::Kind::NatterChat: {
        const bool moments = kind == ShareTargets::Kind::NatterMoments;
        // Only a moments share sets the flag; a chat share clears it, so a later success
        // notification from a chat share shows nothing.
        _isShowSuccessAlert = moments;
        platform::NSLog(moments ? "natter动态圈" : "natter朋友");
        const bool sent = ShareTargets::sendToNatter(content,
            moments ? ShareTargets::natterMomentsScene : ShareTargets::natterChatScene);
        // Only the moments result goes through handleNTResultWith, which may clear the flag again.
        if (moments)
            handleNTResultWith(sent);
        break;
    }
    case ShareTargets::Kind::Orchard:
    case ShareTargets::Kind::KWFriend:
        _isShowSuccessAlert = false;
        platform::NSLog(kind == ShareTargets::Kind::Orchard ? "果园" : "kw朋友");
        handleSendResult(ShareTargets::sendToKW(content, kind, shareControlFlags()));
        break;
    }
    // Event numbers start at 2 for the phone panel and 8 for the PC panel. For example, PC tile
    // tag 3 gives 8+3-1 = 10, reported as "QHcountry_i_201507215|10".
    const long firstId = phone ? 2 : 8;
    handelQHMAWith("QHcountry_i_201507215|" + std::to_string(firstId + tag - 1), "");
}

// Both of these hand the current navigation controller to ShareTargets.
nlohmann::json& LinkTableVC::currentNavContext() { return ShareTargets::currentNavContext(navigationController()); }

uint64_t LinkTableVC::shareControlFlags() { return ShareTargets::shareControlFlags(navigationController()); }

void LinkTableVC::handleSendResult(int code) { ShareTargets::handleSendResult(code); }

void LinkTableVC::handleNTResultWith(bool sent)
{
    // A refused moments share will hear no success from Natter: the flag goes with it.
    if (!sent)
        _isShowSuccessAlert = false;
    ShareTargets::handleNTResultWith(sent);
}

void LinkTableVC::showSuccessAlert()
{
    if (!_isShowSuccessAlert)
        return;
    // One share, one success alert.
    _isShowSuccessAlert = false;
    ShareTargets::showSuccessAlertView();
}

// Every click of this screen is reported under kLinkPage, with the target address left empty by
// all callers shown.
void LinkTableVC::handelQHMAWith(const std::string& eventID, const std::string& toUrl)
{
    UIViewControllerHVK::QHMAClickWithID(*this, eventID, kLinkPage, toUrl);
}
