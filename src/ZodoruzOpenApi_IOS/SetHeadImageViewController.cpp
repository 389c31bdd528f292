/*
 * Builds and runs the head-image editor: viewDidLoad lays out the scroll view, bands, frame,
 * toolbar and nick row from the screen size, and setImage and resetImage fit an image so its
 * shorter side fills the 320-point frame. A tap on select disables the button and, after a
 * one-shot timer, checks reachability. It then crops the framed part, or failing that the middle
 * of the image, hands it to the delegate and keeps the request number in seq_. The facade's answer
 * comes back through setUserHeadPicResponse, which shows a banner; when the banner's timer removes
 * it, isCancelled_ decides whether the delegate is told the screen is done. The single timer slot
 * timer_ serves both the select and notice steps, so scheduling one replaces whichever is pending.
 */
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"

#include <algorithm>
#include <limits>

#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PerformRequests.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/PerformBlockAfterDelay.h"
#include "src/ZodoruzOpenApi_IOS/UINotifyView.h"

using platform::CGFloat;
using platform::CGRectMake;
using platform::UIColor;

namespace {

// Layout sizes in points: the toolbar fills the last 55 points of the bottom band, and the nick
// row starts kNickTop below the top band's top.
constexpr double kToolbarHeight = 55;
constexpr double kNickTop = 25;
constexpr double kIconWidth = 18;
constexpr double kIconHeight = 20;
constexpr double kNickGap = 3.5;
constexpr double kSpinnerY = 240;
// Seconds between the select tap and the select step, so the step runs on a later turn of the run
// loop, after the tap has returned.
constexpr double kSelectDelay = 0.01;
constexpr float kNoticeDuration = 1.0f;
constexpr float kNoticeSpeed = 0.5f;
constexpr char kEditorResourceBundle[] = "ZodoruzOpenApi_IOS_Bundle.bundle";

// Seconds since 1970, the base of enterTime_ and clickTime_ that reportWithTime subtracts.
double editorNow() { return platform::NSDate::date().timeIntervalSince1970(); }

} // namespace

// The constructor is private, so frames come only from here, already sized.
std::shared_ptr<DestRectView> DestRectView::create(const platform::CGRect& frame)
{
    std::shared_ptr<DestRectView> view(new DestRectView());
    view->initWithFrame(frame);
    return view;
}

void DestRectView::drawRect(const platform::CGRect&)
{
    const auto context = platform::UIGraphicsGetCurrentContext();
    platform::CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
    platform::CGContextSetLineWidth(context, 1);
    // The stroked rectangle is the view's own bounds, so the one-point white line traces the
    // frame's edge.
    platform::CGContextStrokeRect(context, CGRectMake(0, 0, frame().size.width, frame().size.height));
}

std::shared_ptr<SetHeadImageViewController> SetHeadImageViewController::create()
{
    std::shared_ptr<SetHeadImageViewController> controller(new SetHeadImageViewController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

// Stops everything that could call back into the screen: the pending select or notice timer, any
// delayed perform aimed at the banner, and the notification observers.
SetHeadImageViewController::~SetHeadImageViewController()
{
    seq_ = kNoRequest;
    if (timer_)
        timer_->invalidate();
    if (notify_)
        platform::cancelPreviousPerformRequestsWithTarget(notify_.get());
    if (auto center = platform::NSNotificationCenter::defaultCenter())
        center->removeObserver(this);
}

platform::CGSize SetHeadImageViewController::screenSizeOrientationIndependent()
{
    const auto size = platform::UIScreen::mainScreen().bounds().size;
    // Sorting the sides keeps W and H the same in either orientation: landscape bounds of 568 ×
    // 320 still give 320 × 568.
    return { std::min(size.width, size.height), std::max(size.width, size.height) };
}

double SetHeadImageViewController::bandHeight()
{
    const auto screen = screenSizeOrientationIndependent();
    // For a 320 × 568 screen B = (568 − 320) / 2 = 124, so the two bands and the W × W frame fill
    // the height exactly.
    return (screen.height - screen.width) / 2;
}

std::shared_ptr<const platform::UIImage> SetHeadImageViewController::bundleImage(const std::string& name)
{
    const auto bundle = platform::NSBundle::mainBundle();
    if (!bundle)
        return nullptr;
    // Images sit as <name>.png in the resource bundle inside the main bundle's resources; no main
    // bundle gives no image.
    return platform::UIImage::imageWithContentsOfFile(
        (bundle->resourcePath() / kEditorResourceBundle / (name + ".png")).string());
}

void SetHeadImageViewController::viewDidLoad()
{
    const auto screen = screenSizeOrientationIndependent();
    const double W = screen.width;
    const double H = screen.height;
    const double B = bandHeight();
    const auto root = view();

    seq_ = kNoRequest;
    // The status bar is hidden while the editor shows; its earlier state is kept so
    // viewWillDisappear can restore it.
    if (auto application = platform::UIApplication::sharedApplication()) {
        lastControllerStatusBarHidden_ = application->isStatusBarHidden();
        application->setStatusBarHiddenWithAnimation(true, platform::UIStatusBarAnimationNone);
    }

    scrollView_ = platform::UIScrollView::create(CGRectMake(0, 0, W, H));
    scrollView_->setBackgroundColor(UIColor::blackColor());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // As the scroll view's delegate the screen supplies the view to zoom and reports drags.
    scrollView_->setDelegate(sharedAs<SetHeadImageViewController>());
    root->addSubview(scrollView_);
    headImage_ = platform::UIImageView::create(CGRectMake(0, 0, W, H));
    headImage_->setBackgroundColor(UIColor::clearColor());
    scrollView_->addSubview(headImage_);
    // An image set before the view loaded is fitted now; without one resetImage does nothing.
    resetImage();

    const auto band = UIColor::blackColor().colorWithAlphaComponent(0.6);
    topView_ = platform::UIView::create(CGRectMake(0, 0, W, B));
    topView_->setBackgroundColor(band);
    root->addSubview(topView_);
    // The bottom band starts right below the frame: with B = 124 and W = 320 it spans 444 to 568.
    bottomView_ = platform::UIView::create(CGRectMake(0, B + W, W, B));
    bottomView_->setBackgroundColor(band);
    root->addSubview(bottomView_);
    // The frame only draws and takes no touches, so drags pass through it to the scroll view.
    destRectView_ = DestRectView::create(CGRectMake(0, B, W, W));
    destRectView_->setBackgroundColor(UIColor::clearColor());
    destRectView_->setUserInteractionEnabled(false);
    root->addSubview(destRectView_);

    // The y is relative to the bottom band, which the toolbar joins below, so it sits at the
    // band's lower edge.
    toolbar_ = platform::UIToolbar::create(CGRectMake(0, B - kToolbarHeight, W, kToolbarHeight));
    toolbar_->setBarStyle(platform::UIBarStyleBlack);
    toolbar_->setTranslucent(true);
    const auto self = sharedAs<SetHeadImageViewController>();
    cancelBtn_
        = platform::UIBarButtonItem::createWithTitle(std::string(kCancelTitle), platform::UIBarButtonItemStyleDone,
            platform::UIBarButtonItem::targetAction(self, &SetHeadImageViewController::cancelBtnClick));
    cancelBtn_->setWidth(60);
    selectBtn_
        = platform::UIBarButtonItem::createWithTitle(std::string(kSelectTitle), platform::UIBarButtonItemStyleDone,
            platform::UIBarButtonItem::targetAction(self, &SetHeadImageViewController::selectBtnClick));
    selectBtn_->setWidth(60);
    const auto space
        = platform::UIBarButtonItem::createWithBarButtonSystemItem(platform::UIBarButtonSystemItemFlexibleSpace,
            nullptr);
    toolbar_->setItems({ cancelBtn_, space, selectBtn_ });
    // A label centred in the toolbar, between the two buttons and over the flexible space.
    lable_ = platform::UILabel::create(CGRectMake((W - 90) / 2, (kToolbarHeight - 30) / 2, 90, 30));
    lable_->setText("移动和缩放");
    lable_->setFont(platform::UIFont::systemFontOfSize(14));
    lable_->setTextColor(UIColor::whiteColor());
    lable_->setBackgroundColor(UIColor::clearColor());
    lable_->setTextAlignment(platform::NSTextAlignmentCenter);
    toolbar_->addSubview(lable_);
    bottomView_->addSubview(toolbar_);

    // The nick and icon start centred in the top band; layoutNick later places them side by side
    // at kNickTop.
    nickLabel_ = platform::UILabel::create(CGRectMake(0, kNickTop, W, B / 2));
    nickLabel_->setNumberOfLines(1);
    nickLabel_->setFont(platform::UIFont::systemFontOfSize(18));
    nickLabel_->setTextColor(UIColor::whiteColor());
    nickLabel_->setBackgroundColor(UIColor::clearColor());
    nickLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
    nickLabel_->setCenter({ W / 2, B / 2 });
    topView_->addSubview(nickLabel_);
    kwImage_ = platform::UIImageView::create(CGRectMake(0, 0, kIconWidth, kIconHeight));
    kwImage_->setImage(bundleImage("kwicon"));
    kwImage_->setCenter({ W / 2, B / 2 });
    topView_->addSubview(kwImage_);
    // A nick set before the view loaded is laid out now that the label and icon exist.
    if (nick_)
        layoutNick();

    isSetUserPic_ = false;
    // The centre holds the screen weakly and skips it once gone; the destructor also removes it.
    platform::NSNotificationCenter::defaultCenter()->addObserver(std::weak_ptr<void>(self),
        platform::bindWeak(self, [](SetHeadImageViewController& screen, const auto&) { screen.onClickApp(); }),
        platform::UIApplicationDidBecomeActiveNotification);
    platform::NSNotificationCenter::defaultCenter()->addObserver(std::weak_ptr<void>(self),
        platform::bindWeak(self,
            [](SetHeadImageViewController& screen, const auto&) { screen.didReceiveMemoryWarning(); }),
        platform::UIApplicationDidReceiveMemoryWarningNotification);
    // Start of the interval that reportWithTime sends.
    enterTime_ = editorNow();

    // With no image yet the spinner shows until setImage stops it and takes it off.
    if (!image_)
        startSpinner();
}

void SetHeadImageViewController::viewWillDisappear(bool animated)
{
    // Puts back the status bar state saved in viewDidLoad.
    if (auto application = platform::UIApplication::sharedApplication())
        application->setStatusBarHiddenWithAnimation(lastControllerStatusBarHidden_,
            platform::UIStatusBarAnimationNone);
    platform::UIViewController::viewWillDisappear(animated);
}

// A memory warning ends the editor as a cancel would: it is reported and the delegate is told.
void SetHeadImageViewController::didReceiveMemoryWarning() { cancelBtnClick(); }

void SetHeadImageViewController::startSpinner()
{
    // The spinner is made once and reused; before the view loads it only animates, and the call
    // from viewDidLoad adds it to the view.
    if (!activityView_)
        activityView_ = platform::UIActivityIndicatorView::create(platform::UIActivityIndicatorViewStyleWhiteLarge);
    if (isViewLoaded()) {
        activityView_->setCenter({ view()->center().x, kSpinnerY });
        view()->addSubview(activityView_);
    }
    activityView_->startAnimating();
}

void SetHeadImageViewController::stopSpinner()
{
    // Only stops the animation and leaves the spinner in the view, unlike setImage.
    if (activityView_)
        activityView_->stopAnimating();
}

void SetHeadImageViewController::setImage(std::shared_ptr<const platform::UIImage> image)
{
    if (image) {
        const auto size = image->size();
        // Example: 4000 × 3000 has 12,000,000 pixels, over 2048² = 4,194,304, and the wider side
        // gives 2048 × 1536; a failed redraw keeps the original.
        if (size.width * size.height > kLargestArea) {
            const platform::CGSize reduced = size.width > size.height
                ? platform::CGSize { kLongestSide, size.height * kLongestSide / size.width }
                : platform::CGSize { size.width * kLongestSide / size.height, kLongestSide };
            if (auto smaller = imageWithImage(image, reduced))
                image = std::move(smaller);
        }
    }
    image_ = std::move(image);
    resetImage();
    if (activityView_) {
        activityView_->stopAnimating();
        activityView_->removeFromSuperview();
    }
}

// Fits image_ to the frame. Example with B = 124 and a 2048 × 1536 image: display 426.7 × 320 and
// zoom ≈ 0.208. A zoom of at most 0.5 gets a maximum of 1, a larger one twice itself.
void SetHeadImageViewController::resetImage()
{
    if (!scrollView_ || !headImage_ || !image_)
        return;
    const auto size = image_->size();
    // An image without area would make the zoom a division by zero.
    if (size.width <= 0 || size.height <= 0)
        return;
    const double B = bandHeight();
    const auto display = ajustDisplaySize(image_);
    const double zoom = display.width / size.width;
    // Back to the image's own size first, so the zoom below scales from it.
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(1);
    scrollView_->setZoomScale(1);
    headImage_->setImage(image_);
    headImage_->setFrame(CGRectMake(0, 0, size.width, size.height));
    scrollView_->setContentSize(display);
    // Insets of B on top and of the band's height plus 1 below let the image's edges scroll to the
    // frame's edges instead of the screen's.
    scrollView_->setContentInset({ B, 0, (bottomView_ ? bottomView_->frame().size.height : B) + 1, 1 });
    scrollView_->setMinimumZoomScale(zoom);
    scrollView_->setMaximumZoomScale(zoom > 0.5 ? 2 * zoom : 1);
    scrollView_->setZoomScale(zoom);
    // Centres the frame over the image: in the example (426.7 − 320) / 2 ≈ 53.3 across and (320 −
    // 320) / 2 − 124 = −124 down, which puts the image's top at the frame's top.
    scrollView_->setContentOffset({ (display.width - kFrameSide) / 2, (display.height - kFrameSide) / 2 - B });
}

void SetHeadImageViewController::setNick(const std::optional<std::string>& nick)
{
    // Nothing clears the kept nick but leaves the label's text as it was.
    if (!nick) {
        nick_.reset();
        return;
    }
    // layoutNick does nothing until viewDidLoad has made the label and icon; viewDidLoad lays out
    // a kept nick then.
    nick_ = stringByTCOSDKTruncateWithDotAtLimit(kNickLimit, *nick);
    layoutNick();
}

void SetHeadImageViewController::layoutNick()
{
    if (!nickLabel_ || !kwImage_ || !nick_)
        return;
    const double W = screenSizeOrientationIndependent().width;
    nickLabel_->setText(*nick_);
    const double labelHeight = nickLabel_->frame().size.height;
    // Unbounded width, so the measure gives the text's full single-line width.
    const auto textSize = platform::UIStringDrawing::sizeWithFont(*nick_, nickLabel_->font(),
        { std::numeric_limits<CGFloat>::max(), labelHeight });
    const double iconWidth = kwImage_->frame().size.width;
    // Centres icon and text as one row: W = 320, a 100-point text and the 18-point icon give icon
    // x = (320 − 100 − 18) / 2 = 101 and label x = 101 + 18 + 3.5 = 122.5.
    const double iconX = (W - textSize.width - iconWidth) / 2;
    kwImage_->setFrame(CGRectMake(iconX, kNickTop, iconWidth, kwImage_->frame().size.height));
    nickLabel_->setFrame(CGRectMake(iconX + iconWidth + kNickGap, kNickTop, textSize.width, labelHeight));
}

bool SetHeadImageViewController::setViewControllerData(const nlohmann::json& data)
{
    // Only an object with a non-empty string under "nick" is accepted; other keys are ignored.
    if (!data.is_object())
        return false;
    const auto found = data.find("nick");
    if (found == data.end() || !found->is_string() || found->get<std::string>().empty())
        return false;
    setNick(found->get<std::string>());
    return true;
}

bool SetHeadImageViewController::setViewControllerResponse(const std::shared_ptr<APIResponse>& response)
{
    // Without a response nothing changes and the screen keeps waiting.
    if (!response)
        return false;
    setUserHeadPicResponse(response);
    return true;
}

void SetHeadImageViewController::setTimer(std::shared_ptr<platform::NSTimer> timer)
{
    // Passing the pending timer again keeps it running; any other pending one is stopped first.
    if (timer_ && timer_ != timer)
        timer_->invalidate();
    timer_ = std::move(timer);
}

void SetHeadImageViewController::scheduleTimer(double seconds, void (SetHeadImageViewController::*method)())
{
    // The timer holds the screen weakly; the screen owns it and stops it when it goes.
    auto fire = platform::bindWeak(sharedAs<SetHeadImageViewController>(),
        [method](SetHeadImageViewController& screen, platform::NSTimer& timer) {
            // A fired timer is dropped before its step runs, so timer_ holds only pending timers
            // and the step may schedule the next one.
            if (screen.timer_.get() == &timer)
                screen.timer_.reset();
            (screen.*method)();
        });
    // Both steps share timer_, so each scheduling replaces whichever timer is pending.
    setTimer(platform::NSTimer::scheduledTimerWithTimeInterval(seconds, nullptr, std::move(fire), false));
}

void SetHeadImageViewController::report(const char* action)
{
    TCDataReport::reportData(false, std::string(action), appId_, std::nullopt);
}

void SetHeadImageViewController::reportWithTime(const char* action)
{
    // Seconds from viewDidLoad to the last tap: loaded at 100.0 and tapped at 107.5 sends 7.5.
    TCDataReport::reportDataWithTime(false, std::string(action), appId_, clickTime_ - enterTime_, std::nullopt);
}

void SetHeadImageViewController::cancelBtnClick()
{
    clickTime_ = editorNow();
    reportWithTime("10656");
    // seq_ tells the delegate which upload, if any, is still outstanding when the screen ends.
    if (auto delegate = delegate_.lock())
        delegate->didCancelled(seq_);
}

void SetHeadImageViewController::selectBtnClick()
{
    if (!selectBtn_)
        return;
    // Disabled until the step ends, so taps during the delay or the upload schedule nothing more;
    // each failing path enables it again.
    selectBtn_->setEnabled(false);
    clickTime_ = editorNow();
    // A tap on the retry title is reported without the time, the first select with it.
    if (selectBtn_->title() == std::optional<std::string>(kRetryTitle))
        report("10657");
    else
        reportWithTime("10655");
    scheduleTimer(kSelectDelay, &SetHeadImageViewController::onTimerSelect);
}

void SetHeadImageViewController::onTimerSelect()
{
    // Marks an upload under way: onClickApp repeats the select while it is set, and
    // setUserHeadPicResponse clears it.
    isSetUserPic_ = true;
    const auto probe = TCOSDKReachability::reachabilityWithHostName(TCOSDKEndpoints::kHomeHost);
    // A reachability probe that cannot be made counts as no network.
    if (!probe || probe->currentReachabilityStatus() == TCOSDKNotReachable) {
        selectBtn_->setEnabled(true);
        selectBtn_->setTitle(std::string(kRetryTitle));
        // Left false so that removing this notice does not tell the delegate the screen is done.
        isCancelled_ = false;
        isSetUserPic_ = false;
        showNotify(bundleImage("error"), std::string(kNetworkFailureText));
        return;
    }
    cropAndHandOver();
}

std::int32_t SetHeadImageViewController::handOver(const std::shared_ptr<const platform::UIImage>& picture)
{
    // A missing or empty file name becomes kDefaultFileName, which is kept for later hand-overs; a
    // missing delegate or picture gives kNoRequest without a call.
    if (!fileName_ || fileName_->empty())
        fileName_ = kDefaultFileName;
    const auto delegate = delegate_.lock();
    if (!delegate || !picture)
        return kNoRequest;
    // The delegate may drop the screen's last owner; the screen stays until the call is over.
    const auto self = sharedAs<SetHeadImageViewController>();
    return delegate->didFinishedSetUserLocalPic(self, picture, *fileName_);
}

void SetHeadImageViewController::cropAndHandOver()
{
    // With no image or scroll view there is nothing to crop; the button is enabled for another
    // try.
    if (!image_ || !scrollView_) {
        selectBtn_->setEnabled(true);
        return;
    }
    const auto self = sharedAs<SetHeadImageViewController>();
    const double B = bandHeight();
    const double zoom = scrollView_->zoomScale();
    const auto offset = scrollView_->contentOffset();
    // Skips one point inside each edge of the 320-point frame and maps screen points to image
    // points by the zoom: with zoom ≈ 0.208, offset (53.3, −124) and B = 124, side = 318 / 0.208 ≈
    // 1526 and origin ≈ (261, 4.8).
    const double side = (kFrameSide - 2) / zoom;
    auto picture = getSubImage(image_, CGRectMake((offset.x + 1) / zoom, (offset.y + B + 1) / zoom, side, side));
    // A crop wider than 640 image points, as in the example, is redrawn at 640 × 640.
    if (picture && side > kLargestPicture)
        picture = imageWithImage(picture, { kLargestPicture, kLargestPicture });
    seq_ = handOver(picture);
    if (seq_ == kNoRequest) {
        // The delegate did not take the framed part: offer the middle of the image instead.
        const auto size = image_->size();
        // A square of half the shorter side, starting a quarter in on each axis: for 2048 × 1536
        // it is 768 wide at (512, 384), then redrawn at 640.
        const double middle = std::floor(std::min(size.width, size.height) / 2);
        auto fallback = getSubImage(image_, CGRectMake(size.width / 4, size.height / 4, middle, middle));
        if (fallback && middle > kLargestPicture)
            fallback = imageWithImage(fallback, { kLargestPicture, kLargestPicture });
        seq_ = handOver(fallback);
        // Both pictures refused: no request is pending and the button works again.
        if (seq_ == kNoRequest) {
            selectBtn_->setEnabled(true);
            return;
        }
    }
    // A request is pending, and the spinner runs until setUserHeadPicResponse stops it.
    startSpinner();
}

// Failure outcome of a response: the retry title on the button, isCancelled_ false so the notice
// keeps the screen open, and a fresh notice in place of any shown.
void SetHeadImageViewController::failWithNotice(const char* text, const char* imageName)
{
    selectBtn_->setTitle(std::string(kRetryTitle));
    isCancelled_ = false;
    report("10660");
    dropNotify();
    showNotify(bundleImage(imageName), std::string(text));
}

void SetHeadImageViewController::setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response)
{
    // Keeps the screen alive for the whole call, whatever the notice steps below release.
    const auto self = sharedAs<SetHeadImageViewController>();
    if (selectBtn_)
        selectBtn_->setEnabled(true);
    // Any response ends the upload: nothing is pending, the button is enabled and the spinner
    // stopped. isCancelled_ true makes the next notice's removal end the screen, unless
    // failWithNotice clears it.
    seq_ = kNoRequest;
    isSetUserPic_ = false;
    isCancelled_ = true;
    stopSpinner();
    if (!response)
        return;
    const auto& body = response->jsonResponse;
    // A failed call or a body that is not an object counts as a network failure.
    if (response->retCode != 0 || !body.is_object())
        return failWithNotice(kNetworkFailureText, "error");
    const auto ret = body.find("ret");
    // A body without a numeric "ret" shows a notice with neither image nor text, and isCancelled_
    // stays true.
    if (ret == body.end() || !ret->is_number()) {
        dropNotify();
        showNotify(nullptr, std::nullopt);
        return;
    }
    // Any nonzero "ret" is a setting failure; only 0 is success.
    if (ret->get<double>() != 0)
        return failWithNotice(kSetFailureText, "error");
    report("10658");
    dropNotify();
    // When this notice is removed, removeNotifyView ends the screen through didCancelled.
    showNotify(bundleImage("success"), std::string(kSuccessText));
}

void SetHeadImageViewController::showNotify(std::shared_ptr<const platform::UIImage> image,
    std::optional<std::string> text)
{
    // An existing banner is reused with the new contents; only a new one is centred on the view.
    if (notify_) {
        notify_->setImage(std::move(image));
        notify_->setText(std::move(text));
    } else {
        notify_ = UINotifyView::initWithImage(std::move(image), std::move(text));
        notify_->setCenter(view()->center());
    }
    // A banner still animating only takes the new contents; no second presentation or timer
    // starts.
    if (notify_->isAnimating())
        return;
    view()->addSubview(notify_);
    notify_->presentWithDuration(kNoticeDuration, kNoticeSpeed, view(), nullptr);
    // After kNoticeSeconds the timer removes the banner, unless another step's timer has replaced
    // it first.
    scheduleTimer(kNoticeSeconds, &SetHeadImageViewController::onTimerNotifyView);
}

void SetHeadImageViewController::onTimerNotifyView() { removeNotifyView(); }

void SetHeadImageViewController::dropNotify()
{
    if (!notify_)
        return;
    // notify_ is emptied first so that showNotify makes a fresh banner; the local keeps the old
    // one alive until it is off the screen.
    const auto notify = std::move(notify_);
    // Drops delayed performs aimed at the banner so none of them runs after it is gone.
    platform::cancelPreviousPerformRequestsWithTarget(notify.get());
    notify->layer().removeAllAnimations();
    for (const auto& subview : notify->subviews())
        subview->layer().removeAllAnimations();
    notify->removeFromSuperview();
}

void SetHeadImageViewController::removeNotifyView()
{
    const auto self = sharedAs<SetHeadImageViewController>();
    dropNotify();
    // Only a finished upload, or one without a readable result, ends the screen; failures keep it
    // open for a retry.
    if (!isCancelled_)
        return;
    if (auto delegate = delegate_.lock())
        delegate->didCancelled(seq_);
}

void SetHeadImageViewController::onClickApp()
{
    // Back from the background during an upload: the select step starts over, and the spinner
    // stays stopped until a new hand-over starts it.
    if (isSetUserPic_) {
        stopSpinner();
        selectBtnClick();
        return;
    }
    // A banner still animating is presented again and removes itself when done; the completion
    // holds the screen weakly.
    if (notify_ && notify_->isAnimating()) {
        notify_->presentWithDuration(kNoticeDuration, kNoticeSpeed, view(),
            platform::bindWeak(sharedAs<SetHeadImageViewController>(), &SetHeadImageViewController::removeNotifyView));
    }
}

std::shared_ptr<platform::UIView> SetHeadImageViewController::viewForZoomingInScrollView(
    const std::shared_ptr<platform::UIScrollView>&)
{
    // The image view that resetImage sized to the image's own size is what zooms, so the zoom
    // scale is display size over image size.
    return headImage_;
}

void SetHeadImageViewController::scrollViewWillBeginDragging(const std::shared_ptr<platform::UIScrollView>&)
{
    // Reports each drag as it begins.
    report("10654");
}
