/*
 * Lays out the about screen once, in viewDidLoad, as a column centred on the screen width. Each
 * view's y comes from the bottom of the view above it, so moving or resizing one view shifts all
 * the views below it. The version text comes from the main bundle's short version string.
 */
#include "modules/promoter/profile/AboutVC.h"

#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using platform::CGRectGetMaxY;
using platform::CGRectMake;

std::shared_ptr<AboutVC> AboutVC::create()
{
    std::shared_ptr<AboutVC> controller(new AboutVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void AboutVC::viewDidLoad()
{
    setTitle("关于");
    const auto width = ProfileStyle::screenWidth();
    view()->setBackgroundColor(platform::UIColor::whiteColor());

    // With the logo at y 37 the column runs: logo to 137, version from 143 to 156, QR code from
    // 180 to 336, hint from 346.
    logoView_ = platform::UIImageView::create(
        CGRectMake((width - 100) / 2, ProfileStyle::systemIsAtLeast8() ? 37 : 101, 100, 100));
    logoView_->setImage(platform::UIImage::imageNamed("about_logo"));
    view()->addSubview(logoView_);

    const auto version
        = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey(platform::kCFBundleShortVersionStringKey);
    // A missing or non-string version makes the label read "V(null)版"; version 1.2 gives "V1.2版".
    const std::string versionText
        = version && version->is_string() ? version->get<std::string>() : std::string("(null)");
    versionLabel_ = ProfileStyle::label(CGRectMake(0, CGRectGetMaxY(logoView_->frame()) + 6, width, 13),
        "V" + versionText + "版", 13, ProfileStyle::grey(64));
    versionLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
    view()->addSubview(versionLabel_);

    qrCodeView_ = platform::UIImageView::create(
        CGRectMake((width - 156) / 2, CGRectGetMaxY(versionLabel_->frame()) + 24, 156, 156));
    qrCodeView_->setImage(platform::UIImage::imageNamed("about_qrcode"));
    view()->addSubview(qrCodeView_);

    hintLabel_ = ProfileStyle::label(CGRectMake(0, CGRectGetMaxY(qrCodeView_->frame()) + 10, width, 35), "", 12,
        ProfileStyle::grey(64));
    hintLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
    hintLabel_->setNumberOfLines(2);
    // The whole hint is 12 points. The next step enlarges the first five UTF-16 units, the five
    // characters of 扫描二维码, to 15 points. The line break needs the label's two lines.
    platform::NSMutableAttributedString hint("扫描二维码\n也可给其他人下载禾岭通哦！",
        { .font = platform::UIFont::systemFontOfSize(12),
            .foregroundColor = ProfileStyle::grey(64),
            .paragraphStyle = std::nullopt });
    hint.addAttributes({ .font = platform::UIFont::systemFontOfSize(15),
                           .foregroundColor = std::nullopt,
                           .paragraphStyle = std::nullopt },
        platform::NSMakeRange(0, 5));
    hintLabel_->setAttributedText(hint);
    view()->addSubview(hintLabel_);
}

void AboutVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Sent on each appearance.
    ProfileStyle::sendPageView("saoma", "wode");
}
