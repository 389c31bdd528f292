/*
 * Implements the presenter's window handling. Web pages go through one ZDWebViewKit, reused while
 * it lives, and data and responses are passed to whichever shown controller takes them.
 * closeWindow tears the presenter's own window down: it restores the previous key window, stops
 * the set-picture timer and forgets the windows it moved. Before that window shows,
 * MoveOtherWindowOutOfFrame adds the application's windows that isOffScreen picks to windowsArray_
 * and moves the list out. doClose and MoveOhterWindowIntoFrame move the list back before clearing
 * it.
 */
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"

#include <algorithm>

#include "platform/dispatch/NSTimer.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/TCUiViewControllerPro.h"

namespace {

// True when no corner of the window's frame lies inside the main screen's bounds. A full-screen
// window at (0,0) has its top-left corner on screen, so it counts as on screen. One shifted a full
// width to the right has no corner on screen, because the right and bottom edges are not
// contained.
bool isOffScreen(const platform::UIWindow& window)
{
    const auto screen = platform::UIScreen::mainScreen().bounds();
    const auto frame = window.frame();
    const platform::CGPoint corners[] = {
        { frame.origin.x, frame.origin.y },
        { frame.origin.x + frame.size.width, frame.origin.y },
        { frame.origin.x, frame.origin.y + frame.size.height },
        { frame.origin.x + frame.size.width, frame.origin.y + frame.size.height },
    };
    return std::none_of(std::begin(corners), std::end(corners),
        [&](const platform::CGPoint& corner) { return platform::CGRectContainsPoint(screen, corner); });
}

} // namespace

std::shared_ptr<TCUiKit> TCUiKit::initWithAppId(std::optional<std::string> appId)
{
    // Built with new because the constructor is private, which make_shared could not reach.
    std::shared_ptr<TCUiKit> kit(new TCUiKit());
    kit->appId_ = std::move(appId);
    return kit;
}

// Closing the window first also stops the timer and restores the previous key window.
TCUiKit::~TCUiKit()
{
    closeWindow();
    // The web window keeps its kit while it shows; the presenter going is the kit's release.
    if (webViewKit_)
        webViewKit_->closeWindow();
}

// A live web kit is reused and its own answer is returned; only a first open answers true
// unconditionally.
bool TCUiKit::popWebViewWnd(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    if (webViewKit_)
        return webViewKit_->openWithUrl(std::move(url), std::move(webTitle), std::move(delegate));
    webViewKit_ = ZDWebViewKit::initWithUrl(std::move(url), std::move(webTitle), std::move(delegate));
    webViewKit_->open();
    return true;
}

// The old web kit is closed and replaced on each call, so the returned controller belongs to a
// fresh kit. url, title and delegate are copied into the kit before being moved into the call.
std::shared_ptr<TCWebViewController> TCUiKit::getWebViewController(std::optional<std::string> url,
    std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    if (webViewKit_)
        webViewKit_->closeWindow();
    webViewKit_ = ZDWebViewKit::initWithUrl(url, webTitle, delegate);
    return webViewKit_->getViewControllerWithUrl(std::move(url), std::move(webTitle), std::move(delegate));
}

// The root controller of the presenter's window comes first. The editor handed out as a controller
// is tried only when the root does not take the data.
bool TCUiKit::setViewControllerData(const std::optional<nlohmann::json>& data)
{
    if (!data)
        return false;
    const auto root
        = std::dynamic_pointer_cast<TCUiViewControllerPro>(window_ ? window_->rootViewController() : nullptr);
    if (root && root->respondsToSetViewControllerData())
        return root->setViewControllerData(*data);
    const auto editor = std::dynamic_pointer_cast<TCUiViewControllerPro>(headImageViewController_);
    if (editor && editor->respondsToSetViewControllerData())
        editor->setViewControllerData(*data);
    return false;
}

bool TCUiKit::setViewControllerResponse(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return false;
    const auto root
        = std::dynamic_pointer_cast<TCUiViewControllerPro>(window_ ? window_->rootViewController() : nullptr);
    if (root && root->respondsToSetViewControllerResponse())
        return root->setViewControllerResponse(response);
    const auto editor = std::dynamic_pointer_cast<TCUiViewControllerPro>(headImageViewController_);
    if (editor && editor->respondsToSetViewControllerResponse())
        return editor->setViewControllerResponse(response);
    return false;
}

// Windows are moved back before closeWindow clears the list that names them. The controller handed
// out by getHeadImageViewController is dropped even when no window shows.
void TCUiKit::doClose()
{
    if (window_) {
        TcApiTool::MoveAllWindowIntoScreen(windowsArray_, false);
        closeWindow();
    }
    headImageViewController_.reset();
}

// The usage report runs first, while the window's root is still the editor it inspects. The
// previous key window becomes key again only after this window is hidden.
void TCUiKit::closeWindow()
{
    if (!window_)
        return;
    reportHeadImageWindowClosing();
    const auto window = window_;
    window->setRootViewController(nullptr);
    window->setHidden(true);
    if (const auto previous = keywindow_.lock())
        previous->makeKeyWindow();
    keywindow_.reset();
    window_.reset();
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    windowsArray_.clear();
}

void TCUiKit::MoveOtherWindowOutOfFrame()
{
    const auto application = platform::UIApplication::sharedApplication();
    // Only windows not yet listed are added, so repeated calls never list a window twice.
    for (const auto& window : application->windows()) {
        if (window && isOffScreen(*window)
            && std::find(windowsArray_.begin(), windowsArray_.end(), window) == windowsArray_.end())
            windowsArray_.push_back(window);
    }
    TcApiTool::MoveAllWindowOutOfScreen(windowsArray_, false);
}

void TCUiKit::MoveOhterWindowIntoFrame()
{
    TcApiTool::MoveAllWindowIntoScreen(windowsArray_, false);
    windowsArray_.clear();
}

// Only a finished slide named "moveOutOfFrame" closes the window; an interrupted slide leaves it
// shown.
void TCUiKit::animationFinished(const std::string& animationID, bool finished, void* /*context*/)
{
    if (finished && animationID == "moveOutOfFrame")
        closeWindow();
}

std::shared_ptr<platform::UIViewController> TCUiKit::getLoginViewController() { return nullptr; }

bool TCUiKit::popLoginWnd() { return true; }
