/*
 * Shows one system message as a scrolling card: title, publish time, a hairline and then the body,
 * laid out top to bottom once when the view loads. Each text is measured with
 * CFunction::getTextSize at its width before the next item is placed below it. The card and the
 * scroll content are sized last, from the body's bottom. A link tapped in the body opens through
 * the system only for http and https; anything else, or a URL the application cannot open, shows
 * an alert.
 */
#include "modules/tasks/SystemMsgDetailVC.h"

#include "Common/CFunction.h"
#include "Common/models/MsgModel.h"
#include "modules/tasks/MsgListTableVC.h"
#include "modules/tasks/MsgPageView.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/UIDevice.h"
#include "platform/libs/KILabel.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Shared by the spacer's bottom line and the separator under the time.
platform::UIColor msgDetailHairlineColor() { return platform::UIColor::rgb255(222, 227, 228); }

} // namespace

std::shared_ptr<SystemMsgDetailVC> SystemMsgDetailVC::initWithType(long type)
{
    std::shared_ptr<SystemMsgDetailVC> detail(new SystemMsgDetailVC());
    detail->initWithNibName({}, nullptr);
    detail->_listType = type;
    return detail;
}

void SystemMsgDetailVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setTitle(std::string("消息详情"));
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    addBackgroundView();
}

void SystemMsgDetailVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    MsgPageView::send("xiaoxi3", MsgListTableVC::getCurrentQMAKeyWithType(_listType));
}

void SystemMsgDetailVC::viewWillDisappear(bool animated) { UIViewController::viewWillDisappear(animated); }

void SystemMsgDetailVC::addBackgroundView()
{
    const platform::CGRect screen = platform::UIScreen::mainScreen().bounds();
    const platform::CGFloat W = screen.size.width;
    const platform::CGFloat H = screen.size.height;
    // On system 8 and later the scroll view is 64 points shorter, so a 568-point screen gives 504.
    const bool barsOverlap = platform::UIDevice::currentDevice().systemVersionIsAtLeast(8);
    // With no model each text is nullopt and shows as empty.
    const std::optional<std::string> title = messageModel_ ? messageModel_->noticeTitle() : std::nullopt;
    const std::optional<std::string> time = messageModel_ ? messageModel_->publishTime() : std::nullopt;
    const std::optional<std::string> text = messageModel_ ? messageModel_->txtContent() : std::nullopt;

    _backgroundSV = platform::UIScrollView::create({ 0, 0, W, barsOverlap ? H - 64 : H });
    _backgroundSV->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(_backgroundSV);

    const auto spacer = platform::UIView::create({ 0, 0, W, 13 });
    spacer->setBackgroundColor(platform::UIColor::clearColor());
    // The 0.5-point line fills the last half point of the 13-point spacer, just above the card
    // that starts at y 13.
    const auto topLine = platform::UIView::create({ 0, 12.5, W, 0.5 });
    topLine->setBackgroundColor(msgDetailHairlineColor());
    spacer->addSubview(topLine);
    _backgroundSV->addSubview(spacer);

    // Height 0 for now; it is set at the end, once the body's bottom is known.
    _contentView = platform::UIView::create({ 0, 13, W, 0 });
    _contentView->setBackgroundColor(platform::UIColor::whiteColor());
    _backgroundSV->addSubview(_contentView);

    const platform::UIFont titleFont = platform::UIFont::systemFontOfSize(17);
    const platform::CGFloat titleHeight
        = CFunction::getTextSize(title, titleFont, { W - 15, platform::CGFLOAT_MAX_VALUE }).height;
    const auto titleLab = platform::UILabel::create({ 15, 15, W - 15, titleHeight });
    titleLab->setFont(titleFont);
    titleLab->setTextColor(platform::UIColor::rgb255(64, 64, 64));
    titleLab->setNumberOfLines(0);
    titleLab->setText(title.value_or(""));
    _contentView->addSubview(titleLab);

    // Items stack down from the title. With a 20-point title (15 to 35), the time sits at 43 to
    // 55, the line at 70 and the body starts at 85.5.
    const auto timeLab = platform::UILabel::create({ 15, platform::CGRectGetMaxY(titleLab->frame()) + 8, W - 15, 12 });
    timeLab->setFont(platform::UIFont::systemFontOfSize(12));
    timeLab->setTextColor(platform::UIColor::rgb255(232, 76, 61));
    timeLab->setText(time.value_or(""));
    _contentView->addSubview(timeLab);

    const auto line = platform::UIView::create({ 15, platform::CGRectGetMaxY(timeLab->frame()) + 15, W - 15, 0.5 });
    line->setBackgroundColor(msgDetailHairlineColor());
    _contentView->addSubview(line);

    const platform::UIFont textFont = platform::UIFont::systemFontOfSize(14);
    const platform::CGFloat textWidth = W - 2 * 15;
    const platform::CGFloat textHeight
        = CFunction::getTextSize(text, textFont, { textWidth, platform::CGFLOAT_MAX_VALUE }).height;
    // The body is inset 15 on both sides, so it is measured at the screen width less 30.
    _contentLab = platform::KILabel::create({ 15, platform::CGRectGetMaxY(line->frame()) + 15, textWidth, textHeight });
    _contentLab->setFont(textFont);
    _contentLab->setTextColor(platform::UIColor::rgb255(64, 64, 64));
    _contentLab->setNumberOfLines(0);
    _contentLab->setSystemURLStyle(true);
    _contentLab->setAutomaticLinkDetectionEnabled(true);
    _contentLab->setLinkDetectionTypes(_contentLab->linkDetectionTypes() | platform::KILinkTypeOptionURL);
    _contentLab->setText(text.value_or(""));
    // Handles and hashtags get no handler: tapping them does nothing.
    _contentLab->setUrlLinkTapHandler(platform::bindWeak(sharedAs<SystemMsgDetailVC>(),
        [](SystemMsgDetailVC& self, const auto&, const std::string& link, platform::NSRange) {
            self.attemptOpenURL(platform::NSURL::URLWithString(link));
        }));
    _contentView->addSubview(_contentLab);

    // The card's height is the body's bottom plus 10, and the scroll content adds the 13-point
    // spacer. For example, a body from 85.5 with 100 points of text gives a 195.5 card and 208.5
    // of content.
    _contentView->setFrame({ 0, 13, W, platform::CGRectGetMaxY(_contentLab->frame()) + 10 });
    _backgroundSV->setContentSize({ W, platform::CGRectGetMaxY(_contentView->frame()) });
}

void SystemMsgDetailVC::attemptOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto scheme = url ? url->scheme() : std::nullopt;
    // A missing URL or scheme, or any scheme but http and https, falls through to the alert.
    if (scheme && (*scheme == "http" || *scheme == "https")) {
        const auto application = platform::UIApplication::sharedApplication();
        if (application && application->canOpenURL(url)) {
            application->openURL(url);
            return;
        }
    }
    platform::UIAlertView::create(std::string(""), std::string("无法打开此链接"), {}, std::string("取消"), {})->show();
}
