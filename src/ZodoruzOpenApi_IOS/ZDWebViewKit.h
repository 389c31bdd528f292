#pragma once

// The KW library's own window for its pages (login, share, dialog and error pages): a window that
// slides in from the left over the application, holding a `TCWebNavigationController` whose root
// is a `TCWebViewController` with a "关闭" button, and slides out again when the page is done. The
// kit classifies load failures for its delegate, lets the page call a few of its operations
// through addresses in the scheme "ZDWebViewKit" (the script bridge), and lets the page bind
// scripts to bar buttons.
//
// Ownership: the kit owns its window and page controller; its delegate is held weakly. While its
// window is on screen the application's process also holds the kit: a caller may open a kit and
// keep no reference (the share dispatch's error page does), and the window's close button and the
// page's bridge calls must still reach it. That reference goes when the window is torn down
// (`closeWindow`) or the application ends.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIInterfaceOrientation.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"

namespace platform {
class UIBarButtonItem;
class UIWindow;
} // namespace platform

class TCWebNavigationController;
class ZDWebViewKit;
struct ZDWebViewKitsOnScreen;

class ZDWebViewKitDelegate {
public:
    virtual ~ZDWebViewKitDelegate() = default;
    // The page is finished and the window is about to close.
    virtual void webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
        const std::optional<platform::NSError>& /*error*/)
    {
    }
    // The load was cancelled.
    virtual void webViewKitDidLoadWithContentError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
        const platform::NSError& /*error*/)
    {
    }
    // Any other load failure.
    virtual void webViewKitDidLoadWithNetworkError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
        const platform::NSError& /*error*/)
    {
    }
    virtual bool webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
        const std::shared_ptr<platform::NSURLRequest>& /*request*/, platform::UIWebViewNavigationType /*type*/)
    {
        return true;
    }
    virtual bool webViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
        platform::UIInterfaceOrientation /*orientation*/)
    {
        return true;
    }
    virtual platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithWebkit(
        const std::shared_ptr<ZDWebViewKit>& /*kit*/)
    {
        return platform::UIInterfaceOrientationMaskAll;
    }
    virtual bool shouldAutorotateWithWebkit(const std::shared_ptr<ZDWebViewKit>& /*kit*/) { return true; }
};

class ZDWebViewKit : public TCWebViewControllerDelegate, public std::enable_shared_from_this<ZDWebViewKit> {
public:
    // -[ZDWebViewKit initWithUrl:webTitle:delegate:]: no window yet.
    static std::shared_ptr<ZDWebViewKit> initWithUrl(std::optional<std::string> url,
        std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate);
    ~ZDWebViewKit() override;

    ZDWebViewKit(const ZDWebViewKit&) = delete;
    ZDWebViewKit& operator=(const ZDWebViewKit&) = delete;

    // Shows the window, tearing down an earlier one of this kit first; YES.
    bool open();
    bool openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate);
    // Reloads the open page with the three values, or opens the window.
    virtual bool loadReqURL(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate);
    // A page controller for the caller to present itself; no window is opened.
    std::shared_ptr<TCWebViewController> getViewControllerWithUrl(std::optional<std::string> url,
        std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate);

    // Slides the window out (0.3 s) and tears it down; nothing without a window or while a close
    // is under way.
    void doClose();
    void doCloseWithNotAnimation();
    // The "关闭" button: the page's close report, then `doClose`.
    void onClickClose();
    // Tears the window down and makes the window that was key before it key again.
    void closeWindow();

    // The main screen's bounds (NO) or the window's frame (YES), moved left by its own width.
    platform::CGRect calcFrameByOrientation(bool useWindowFrame) const;
    platform::CGRect screenRectOrientationIndependent() const;

    // The bar operations pages reach through the bridge.
    void setLeftNavigationBarButton(const std::optional<std::string>& title,
        const std::optional<std::string>& bindingJS);
    void setRightNavigationBarButton(const std::optional<std::string>& title,
        const std::optional<std::string>& bindingJS);
    void setNavigationTitle(const std::optional<std::string>& title);
    void setNavigationBarHidden(const std::optional<std::string>& hidden, const std::optional<std::string>& animated);
    // "取消" and "完成" make the system's Cancel and Done buttons, any other title a bordered one;
    // a tap evaluates the bound script in the page.
    std::shared_ptr<platform::UIBarButtonItem> createNavigationBarButton(const std::optional<std::string>& title,
        const std::optional<std::string>& bindingJS);
    // Evaluates the script the tapped button was bound to (its action carries it); a button
    // bound to no script does nothing.
    void onClickBarButton(const std::optional<std::string>& bindingJS);

    // Slides the application's other windows off the screen (animated) and back (as asked).
    void MoveOtherWindowOutOfFrame();
    void MoveOhterWindowIntoFrame(bool animated);

    // TCWebViewControllerDelegate
    void webViewControllerDidCloseWithLastError(const std::shared_ptr<TCWebViewController>& controller,
        const std::optional<platform::NSError>& error) override;
    void webViewControllerDidFailLoadWithError(const std::shared_ptr<TCWebViewController>& controller,
        const platform::NSError& error) override;
    bool webViewControllerShouldStartLoadWithRequest(const std::shared_ptr<TCWebViewController>& controller,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    bool webViewControllerShouldAutorotateToInterfaceOrientation(const std::shared_ptr<TCWebViewController>& controller,
        platform::UIInterfaceOrientation orientation) override;
    platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithWebVC(
        const std::shared_ptr<TCWebViewController>& controller) override;
    bool shouldAutorotateWithWebVC(const std::shared_ptr<TCWebViewController>& controller) override;

    const std::shared_ptr<TCWebViewController>& webViewController() const { return webViewController_; }
    bool isClosing() const { return isClosing_; }
    const std::optional<std::string>& requestUrl() const { return requestUrl_; }
    const std::optional<std::string>& webTitle() const { return webTitle_; }
    std::shared_ptr<ZDWebViewKitDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZDWebViewKitDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::UIWindow>& window() const { return window_; }
    const std::vector<std::shared_ptr<platform::UIWindow>>& windowsArray() const { return windowsArray_; }

protected:
    ZDWebViewKit() = default;
    void storeValues(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate);

    // The script bridge: one operation a page may name, with the number of text arguments it
    // takes. Only the operations listed here are reachable; a subclass adds its own.
    struct BridgeOperation {
        std::size_t arguments = 0;
        std::function<void(ZDWebViewKit& kit, const std::vector<std::optional<std::string>>& arguments)> call;
    };
    virtual std::optional<BridgeOperation> bridgeOperation(const std::string& selector) const;
    // Runs the bridge address `url` names; answers nothing (the address is never loaded).
    void performBridgeCall(const platform::NSURL& url);

    // The page's navigation item, while a page controller exists.
    std::shared_ptr<platform::UINavigationItem> navigationItem() const;
    std::shared_ptr<TCWebNavigationController> navigationController() const;

private:
    void closeAnimated(bool animated);
    void animationDidStop(const std::string& animationID, bool finished);

    std::shared_ptr<TCWebViewController> webViewController_;
    bool isStatusBarHidden_ = false;
    bool isClosing_ = false;
    std::optional<std::string> requestUrl_;
    std::optional<std::string> webTitle_;
    std::weak_ptr<ZDWebViewKitDelegate> delegate_;
    std::shared_ptr<platform::UIWindow> window_;
    std::vector<std::shared_ptr<platform::UIWindow>> windowsArray_;
    std::weak_ptr<platform::UIWindow> keywindow_;
    // The application's list of kits on screen, which holds this one while its window shows.
    // Weak: the list belongs to the application's process, and a kit holding it would keep
    // itself, its window and its page alive after the process ended with the window on screen.
    std::weak_ptr<ZDWebViewKitsOnScreen> shownIn_;
};
