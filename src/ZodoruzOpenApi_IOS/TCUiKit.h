#pragma once

// The presenter through which the facade opens the KW library's screens in windows of their own:
// web pages through one `ZDWebViewKit`, reused while it lives, and the head-image editor in the
// presenter's own window (with the application's other windows slid off the screen while it
// shows). One per facade; releasing it tears its window and its web window down.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

namespace platform {
class NSTimer;
class UIImage;
class UIViewController;
class UIWindow;
} // namespace platform

class APIResponse;
class TCLoginViewKit;
class SetHeadImageViewController;
class setHeadImageDelegate;

class TCUiKit final : public std::enable_shared_from_this<TCUiKit> {
public:
    // -[TCUiKit initWithAppId:]
    static std::shared_ptr<TCUiKit> initWithAppId(std::optional<std::string> appId);
    ~TCUiKit();

    TCUiKit(const TCUiKit&) = delete;
    TCUiKit& operator=(const TCUiKit&) = delete;

    // Opens the page in the presenter's web window (made on first use); YES.
    bool popWebViewWnd(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate);
    // Closes and drops the web window and answers a page controller of a new one.
    std::shared_ptr<TCWebViewController> getWebViewController(std::optional<std::string> url,
        std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate);
    // To the window's root controller when it takes it, else to the head-image editor. Null: NO.
    bool setViewControllerData(const std::optional<nlohmann::json>& data);
    bool setViewControllerResponse(const std::shared_ptr<APIResponse>& response);
    void doClose();
    void closeWindow();
    void MoveOtherWindowOutOfFrame();
    void MoveOhterWindowIntoFrame();
    // The did-stop of the presenter's slides: "moveOutOfFrame" finished tears the window down.
    void animationFinished(const std::string& animationID, bool finished, void* context);
    // The presenter shows no login screen of its own: null, and YES showing nothing.
    std::shared_ptr<platform::UIViewController> getLoginViewController();
    bool popLoginWnd();

    const std::shared_ptr<platform::UIWindow>& window() const { return window_; }
    const std::shared_ptr<ZDWebViewKit>& webViewKit() const { return webViewKit_; }
    const std::vector<std::shared_ptr<platform::UIWindow>>& windowsArray() const { return windowsArray_; }
    const std::shared_ptr<platform::UIViewController>& headImageViewController() const
    {
        return headImageViewController_;
    }
    const std::optional<std::string>& appId() const { return appId_; }

    // The head-image editor (TCUiKitHeadImage.cpp). No image: null. The editor gets the file name
    // ("kwPic" when none), the nick, the delegate and the application id; the image and the nick
    // follow through `onTimerSetPic` shortly after.
    std::shared_ptr<SetHeadImageViewController> getHeadImageViewController(std::weak_ptr<setHeadImageDelegate> delegate,
        std::shared_ptr<const platform::UIImage> image, std::optional<std::string> fileName,
        std::optional<std::string> userNick);
    // Shows a new editor in the presenter's own window; NO without an image or while the window shows.
    bool popSetHeadImageViewWnd(std::weak_ptr<setHeadImageDelegate> delegate,
        std::shared_ptr<const platform::UIImage> image, std::optional<std::string> fileName,
        std::optional<std::string> userNick);
    void onTimerSetPic();

private:
    TCUiKit() = default;

    // The head-image editor (TCUiKitHeadImage.cpp).
    struct HeadImageTimerInfo {
        std::shared_ptr<const platform::UIImage> image;
        std::optional<std::string> nick;
    };
    std::shared_ptr<SetHeadImageViewController> makeHeadImageEditor(std::weak_ptr<setHeadImageDelegate> delegate,
        const std::optional<std::string>& fileName, const std::optional<std::string>& userNick);
    void scheduleSetPic(double seconds, std::shared_ptr<const platform::UIImage> image,
        std::optional<std::string> userNick);
    // The usage report of an editor's window as it closes.
    void reportHeadImageWindowClosing();
    std::optional<HeadImageTimerInfo> timerUserInfo_;

    std::shared_ptr<platform::UIWindow> window_;
    std::weak_ptr<platform::UIWindow> keywindow_;
    std::shared_ptr<platform::NSTimer> timer_;
    std::vector<std::shared_ptr<platform::UIWindow>> windowsArray_;
    std::shared_ptr<platform::UIViewController> headImageViewController_;
    std::shared_ptr<ZDWebViewKit> webViewKit_;
    std::shared_ptr<TCLoginViewKit> loginViewKit_;
    std::optional<std::string> appId_;
};
