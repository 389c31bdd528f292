#pragma once

// The web login that stands in for Natter's when Natter is absent. One handler per application
// process (`shareWapAuthHandlerInstance`): a login presents the screen "纳特登录" (a web view in a
// navigation controller, NTUIWebViewControll) over the application's screen and loads the Natter
// open platform's mobile check for the login's id ("uid"). The page opens
// "<AppID>://wapoauth?<rest>", which the facade hands here: the handler loads the SMS
// authorisation page with the rest appended. That page opens "<AppID>://oauth?...", which the
// facade's login return turns into the answer after ending the login here. "取消" answers the
// delegate errCode -2 and ends the login.
//
// The handler holds the screen while a login runs and its delegate weakly; the request, AppID
// and delegate of the last login stay after it ends (replaced by the next start). The first page
// loads 0.1 s after the start, and only when that same login is still running then. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "natter/NTUIWebViewControll.h"
#include "platform/net/NSURL.h"

class NTApiDelegate;
class SendAuthReq;

namespace platform {
class UIBarButtonItem;
class UIViewController;
} // namespace platform

class WapAuthHandler final : public NTUIWebViewControllDelegate, public std::enable_shared_from_this<WapAuthHandler> {
public:
    // +[WapAuthHandler shareWapAuthHandlerInstance]: the process's one handler.
    static std::shared_ptr<WapAuthHandler> shareWapAuthHandlerInstance();
    WapAuthHandler(const WapAuthHandler&) = delete;
    WapAuthHandler& operator=(const WapAuthHandler&) = delete;

    // Ends a running login, then starts one: presents the screen from `currentVC` and loads the
    // mobile check shortly after. YES.
    bool beginWapAuth(const std::shared_ptr<SendAuthReq>& req,
        const std::shared_ptr<platform::UIViewController>& currentVC, const std::optional<std::string>& appId,
        const std::shared_ptr<NTApiDelegate>& delegate);
    // The "<AppID>://wapoauth?<rest>" step of a running login: loads the SMS authorisation page.
    // NO outside a login, for another form or with nothing after "wapoauth?".
    bool handleWapOAuthOpenUrl(const std::shared_ptr<platform::NSURL>& url);
    // Closes the running login's screen; NO when no login runs.
    bool endWapAuth();
    // The person's "取消": the delegate hears errCode -2, then the login ends.
    void cancelWapOAuth();
    // "https://<open platform>/connect/mobilecheck?appid=<AppID>&uid=<login id>".
    std::string getMobileCheckUrl() const;
    // The login screen, made on first use.
    std::shared_ptr<NTUIWebViewControll> getWebViewController();
    // Clears the login and closes its screen without ending it through `endWapAuth`.
    void onCancelOAuthWebView();
    // The facade's query reader.
    static std::map<std::string, std::string> parseURLParams(const std::optional<std::string>& query);

    bool isRunning() const { return running_; }
    uint64_t timeStamp() const { return timeStamp_; }
    const std::optional<std::string>& appId() const { return appId_; }
    const std::shared_ptr<SendAuthReq>& sendAuthReq() const { return sendAuthReq_; }
    std::shared_ptr<NTApiDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<NTUIWebViewControll> webViewController() const { return webViewController_; }

    // NTUIWebViewControllDelegate
    void onHiddenLeftBar() override;
    void onShowLeftBar() override;

private:
    WapAuthHandler() = default;
    enum class Animated { No, Yes };
    bool endLogin(Animated animated);
    std::shared_ptr<platform::UIBarButtonItem> cancelButton();
    // The SMS authorisation address for the text after "wapoauth?".
    std::string smsAuthorizeUrl(const std::string& rest) const;

    std::shared_ptr<NTUIWebViewControll> webViewController_;
    std::optional<std::string> appId_;
    uint64_t timeStamp_ = 0;
    std::shared_ptr<SendAuthReq> sendAuthReq_;
    std::weak_ptr<NTApiDelegate> delegate_;
    bool running_ = false;
    // Counts the starts, so the delayed first load knows whether its login is still the one
    // running.
    uint64_t generation_ = 0;
};
