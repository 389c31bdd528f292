/*
 * Shows a web page in a window of its own that slides in from the left, holding a
 * TCWebViewController inside a TCWebNavigationController, and slides it out again on close. While
 * the window shows, the application's list of kits on screen holds the kit. closeWindow takes the
 * kit out of that list, restores the previous key window and detaches the controller. As the
 * controller's delegate, the kit passes load, close and rotation questions to its own weakly held
 * delegate. Requests with the zdwebviewkit scheme become bridge calls instead of loads. isClosing_
 * stops a close arriving during another from starting a second slide.
 */
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/TCWebNavigationController.h"

// The kits whose windows are on screen, per application: they live while their window shows and
// go with the application's process.
struct ZDWebViewKitsOnScreen {
    // These are strong references, so a kit stays alive as long as its entry is here.
    std::vector<std::shared_ptr<ZDWebViewKit>> kits;
};

namespace {

constexpr double kSlideDuration = 0.3;
// These are animation identifiers; animationDidStop acts only on the slide out.
constexpr char kMoveIntoFrame[] = "moveIntoFrame";
constexpr char kMoveOutOfFrame[] = "moveOutOfFrame";

std::shared_ptr<ZDWebViewKitsOnScreen> kitsOnScreen()
{
    return platform::ApplicationContext::current()->shared<ZDWebViewKitsOnScreen>(
        [] { return std::make_shared<ZDWebViewKitsOnScreen>(); });
}

bool isLocalPage(const std::optional<std::string>& address)
{
    const auto url = address ? platform::NSURL::URLWithString(*address) : nullptr;
    return url && url->host() == std::optional<std::string>("localhost")
        && platform::NSString::lastPathComponent(url->path()) == "local.html";
}

} // namespace

std::shared_ptr<ZDWebViewKit> ZDWebViewKit::initWithUrl(std::optional<std::string> url,
    std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    // The kit is owned by a shared_ptr from the start, because open and the delegate callbacks use
    // shared_from_this.
    std::shared_ptr<ZDWebViewKit> kit(new ZDWebViewKit());
    kit->storeValues(std::move(url), std::move(webTitle), std::move(delegate));
    return kit;
}

ZDWebViewKit::~ZDWebViewKit()
{
    requestUrl_.reset();
    webTitle_.reset();
    delegate_.reset();
    // This hides any window still held and gives the key role back to the previous key window.
    closeWindow();
    if (webViewController_)
        webViewController_->setDelegate({});
}

void ZDWebViewKit::storeValues(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    requestUrl_ = std::move(url);
    webTitle_ = std::move(webTitle);
    delegate_ = std::move(delegate);
}

bool ZDWebViewKit::open()
{
    // A second open first tears down the window of the first, so the kit shows at most one window
    // and windowsArray_ holds at most that one.
    closeWindow();
    // The current key window is kept weakly, to be made key again when this window closes.
    keywindow_ = platform::UIApplication::sharedApplication()->keyWindow();

    // The window starts one screen width to the left, for example at x −320 on a 320-point-wide
    // screen, and slides to the screen bounds over 0.3 seconds.
    window_ = platform::UIWindow::create(calcFrameByOrientation(false));
    window_->makeKeyAndVisible();
    platform::UIView::beginAnimations(kMoveIntoFrame, nullptr);
    platform::UIView::setAnimationDuration(kSlideDuration);
    window_->setFrame(platform::UIScreen::mainScreen().bounds());
    platform::UIView::commitAnimations();

    webViewController_ = TCWebViewController::create();
    webViewController_->setRequestURLStr(requestUrl_);
    webViewController_->setWebTitle(webTitle_);
    // The reference is weak, so the controller does not keep the kit alive; the on-screen list
    // below does that.
    webViewController_->setDelegate(weak_from_this());
    const auto navigation = TCWebNavigationController::create(webViewController_);
    window_->setRootViewController(navigation);

    const auto item = webViewController_->navigationItem();
    item->setTitle(webTitle_);
    item->setLeftBarButtonItem(
        platform::UIBarButtonItem::createWithTitle("关闭", platform::UIBarButtonItemStyleBordered,
            platform::UIBarButtonItem::targetAction(shared_from_this(), &ZDWebViewKit::onClickClose)));
    if (isLocalPage(requestUrl_))
        navigation->setNavigationBarHidden(true, false);

    windowsArray_.push_back(window_);
    const auto shown = kitsOnScreen();
    // This keeps the kit alive while the window shows; shownIn_ remembers the list weakly so that
    // closeWindow can take the kit out again.
    shown->kits.push_back(shared_from_this());
    shownIn_ = shown;
    return true;
}

bool ZDWebViewKit::openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    storeValues(std::move(url), std::move(webTitle), std::move(delegate));
    return open();
}

bool ZDWebViewKit::loadReqURL(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    storeValues(std::move(url), std::move(webTitle), std::move(delegate));
    // With no controller there is no window yet, so this opens one; otherwise the page is reloaded
    // in the existing window.
    if (!webViewController_)
        return open();
    webViewController_->setWebTitle(webTitle_);
    webViewController_->setDelegate(weak_from_this());
    webViewController_->setRequestURLStr(requestUrl_);
    webViewController_->loadReqURL();
    return true;
}

std::shared_ptr<TCWebViewController> ZDWebViewKit::getViewControllerWithUrl(std::optional<std::string> url,
    std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    storeValues(std::move(url), std::move(webTitle), std::move(delegate));
    // The old controller is detached first, so its close and load reports no longer reach this
    // kit.
    if (webViewController_)
        webViewController_->setDelegate({});
    webViewController_ = TCWebViewController::create();
    webViewController_->setRequestURLStr(requestUrl_);
    webViewController_->setWebTitle(webTitle_);
    webViewController_->setDelegate(weak_from_this());
    webViewController_->setEdgesForExtendedLayout(platform::UIRectEdgeAll);
    // The caller presents the controller itself: no window is made, and the kit is not put in the
    // on-screen list.
    return webViewController_;
}

void ZDWebViewKit::doClose() { closeAnimated(true); }

void ZDWebViewKit::doCloseWithNotAnimation() { closeAnimated(false); }

void ZDWebViewKit::closeAnimated(bool animated)
{
    // A second close during a slide, or a close with no window, does nothing.
    if (!window_ || isClosing_)
        return;
    isClosing_ = true;
    const auto frame = calcFrameByOrientation(true);
    if (!animated) {
        window_->setFrame(frame);
        // Without animation, the window is moved off screen and torn down at once.
        closeWindow();
        return;
    }
    platform::UIView::beginAnimations(kMoveOutOfFrame, nullptr);
    platform::UIView::setAnimationDuration(kSlideDuration);
    platform::UIView::setAnimationDelegate(std::weak_ptr<const void>(weak_from_this()));
    // The platform skips the did-stop call once the delegate set above has gone; while it lives
    // the kit keeps itself (its window is on screen), so `this` is valid when the call comes.
    platform::UIView::setAnimationDidStopSelector(
        [this](const std::string& animationID, bool finished, void*) { animationDidStop(animationID, finished); });
    window_->setFrame(frame);
    platform::UIView::commitAnimations();
}

void ZDWebViewKit::animationDidStop(const std::string& animationID, bool /*finished*/)
{
    // The finished flag is ignored, so a slide out that was cut short still closes the window.
    if (animationID == kMoveOutOfFrame)
        closeWindow();
}

void ZDWebViewKit::onClickClose()
{
    // This holds the kit across both steps. The controller's close report comes back as
    // webViewControllerDidCloseWithLastError, whose doClose starts the slide; the doClose below
    // then returns at once because isClosing_ is set.
    const auto self = shared_from_this();
    if (webViewController_)
        webViewController_->doClose();
    doClose();
}

void ZDWebViewKit::closeWindow()
{
    // Dropped last: it may hold the kit's last reference.
    std::shared_ptr<ZDWebViewKit> keepAlive;
    // shownIn_ is emptied first, so a later closeWindow does not search the list again.
    if (const auto shown = std::exchange(shownIn_, {}).lock()) {
        const auto mine = std::find_if(shown->kits.begin(), shown->kits.end(),
            [this](const std::shared_ptr<ZDWebViewKit>& kit) { return kit.get() == this; });
        if (mine != shown->kits.end()) {
            keepAlive = std::move(*mine);
            shown->kits.erase(mine);
        }
    }
    // Taking the page away reports its end, and the delegate may ask for a close in turn: that
    // close is this one, and must not start a slide of its own.
    isClosing_ = true;
    // The previous key window gets its key status back before this window is hidden.
    if (const auto previous = keywindow_.lock())
        previous->makeKeyWindow();
    keywindow_.reset();
    if (window_) {
        window_->setRootViewController(nullptr);
        window_->setHidden(true);
    }
    window_.reset();
    windowsArray_.clear();
    if (webViewController_)
        webViewController_->setDelegate({});
    webViewController_.reset();
    // The flag is reset so that a later open can be closed again.
    isClosing_ = false;
}

platform::CGRect ZDWebViewKit::calcFrameByOrientation(bool useWindowFrame) const
{
    auto frame = useWindowFrame && window_ ? window_->frame() : platform::UIScreen::mainScreen().bounds();
    // Example: with the window at x 0 and 320 points wide, the result is at x −320, the end frame
    // of the slide out.
    frame.origin.x -= frame.size.width;
    return frame;
}

platform::CGRect ZDWebViewKit::screenRectOrientationIndependent() const
{
    auto bounds = platform::UIScreen::mainScreen().bounds();
    const auto shorter = std::min(bounds.size.width, bounds.size.height);
    const auto longer = std::max(bounds.size.width, bounds.size.height);
    bounds.size.width = shorter;
    // Example: bounds of 568 × 320 give 320 × 568, whatever the orientation.
    bounds.size.height = longer;
    return bounds;
}

// windowsArray_ holds at most the kit's own window and is empty once that window has closed.
void ZDWebViewKit::MoveOtherWindowOutOfFrame() { TcApiTool::MoveAllWindowOutOfScreen(windowsArray_, true); }

void ZDWebViewKit::MoveOhterWindowIntoFrame(bool animated)
{
    TcApiTool::MoveAllWindowIntoScreen(windowsArray_, animated);
}

std::shared_ptr<platform::UINavigationItem> ZDWebViewKit::navigationItem() const
{
    return webViewController_ ? webViewController_->navigationItem() : nullptr;
}

std::shared_ptr<TCWebNavigationController> ZDWebViewKit::navigationController() const
{
    // The result is null when there is no window, or when the window's root is not a
    // TCWebNavigationController.
    return window_ ? std::dynamic_pointer_cast<TCWebNavigationController>(window_->rootViewController()) : nullptr;
}

void ZDWebViewKit::webViewControllerDidCloseWithLastError(const std::shared_ptr<TCWebViewController>& /*controller*/,
    const std::optional<platform::NSError>& error)
{
    // This keeps the kit alive while its delegate is told and through the close that follows.
    const auto self = shared_from_this();
    if (const auto delegate = delegate_.lock())
        delegate->webViewKitDidFinishedWithError(self, error);
    doClose();
}

void ZDWebViewKit::webViewControllerDidFailLoadWithError(const std::shared_ptr<TCWebViewController>& /*controller*/,
    const platform::NSError& error)
{
    const auto self = shared_from_this();
    const auto delegate = delegate_.lock();
    if (!delegate)
        return;
    // A cancelled load is reported as a content error. A WebKit frame load interrupted by a policy
    // change is not reported at all. Any other error is reported as a network error.
    if (error.domain() == platform::NSURLErrorDomain && error.code() == platform::NSURLErrorCancelled)
        delegate->webViewKitDidLoadWithContentError(self, error);
    else if (error.domain() == platform::WebKitErrorDomain
        && error.code() == platform::WebKitErrorFrameLoadInterruptedByPolicyChange)
        return;
    else
        delegate->webViewKitDidLoadWithNetworkError(self, error);
}

bool ZDWebViewKit::webViewControllerShouldStartLoadWithRequest(const std::shared_ptr<
                                                                   TCWebViewController>& /*controller*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type)
{
    const auto self = shared_from_this();
    const auto url = request ? request->URL() : nullptr;
    std::string scheme = url ? url->scheme().value_or("") : std::string();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "zdwebviewkit") {
        const auto delegate = delegate_.lock();
        return delegate ? delegate->webViewKitShouldStartLoadWithRequest(self, request, type) : true;
    }
    performBridgeCall(*url);
    // The web view never loads a bridge address.
    return false;
}

bool ZDWebViewKit::webViewControllerShouldAutorotateToInterfaceOrientation(const std::shared_ptr<
                                                                               TCWebViewController>& /*controller*/,
    platform::UIInterfaceOrientation orientation)
{
    const auto delegate = delegate_.lock();
    // With no delegate the answer is yes, as in the two methods below.
    return delegate ? delegate->webViewKitShouldAutorotateToInterfaceOrientation(shared_from_this(), orientation)
                    : true;
}

platform::UIInterfaceOrientationMask ZDWebViewKit::supportedInterfaceOrientationsWithWebVC(
    const std::shared_ptr<TCWebViewController>& /*controller*/)
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->supportedInterfaceOrientationsWithWebkit(shared_from_this())
                    : platform::UIInterfaceOrientationMaskAll;
}

bool ZDWebViewKit::shouldAutorotateWithWebVC(const std::shared_ptr<TCWebViewController>& /*controller*/)
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->shouldAutorotateWithWebkit(shared_from_this()) : true;
}
