#pragma once

// The in-app web page of the retailer's sites, signed in through a jump token of the login
// library. The screen holds every navigation of the page to one rule: before this screen's first
// jump token, a page (other than a "tel:"/"mailto:" link or the affiliate-click site) is refused
// and a token is asked for it; the page then loads through the token, and every later navigation
// loads directly. The back button goes back in the page, and closes the screen when there is no
// page to go back to or when going back would land on an order page or an affiliate click.
// Goods pages offer a "分享" button on the item-page site, which opens the share panel of the four
// targets (see ShareTargets). It observes the Natter share success the application delegate posts
// ("ntinsuccess") and shows "分享成功" after a moments share; the flag is cleared once the alert
// has shown, or when Natter refuses the message, so one share shows at most one success.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "login/KPLoginLoginProtocols.h"
#include "modules/promoter/web/ShareTargets.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIViewController.h"

class KPLoginClientService;
class ShareModel;

namespace platform {
class UIActivityIndicatorView;
class UIButton;
} // namespace platform

class PublicWebViewVC : public platform::UIViewController,
                        public platform::UIWebViewDelegate,
                        public KPLoginJumpTokenProtocol {
public:
    static std::shared_ptr<PublicWebViewVC> create();
    ~PublicWebViewVC() override;

    // The page to open.
    const std::optional<std::string>& urlString() const { return urlString_; }
    void setUrlString(std::optional<std::string> urlString) { urlString_ = std::move(urlString); }
    // Goods pages offer the share button, with the share content their opener prepared.
    bool isShowShareBtn() const { return isShowShareBtn_; }
    void setIsShowShareBtn(bool isShowShareBtn) { isShowShareBtn_ = isShowShareBtn; }
    const std::shared_ptr<ShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<ShareModel> shareModel) { shareModel_ = std::move(shareModel); }
    // The page's web view, once the view is loaded.
    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }

    void viewDidLoad() override;

    void backVC();
    void shareBtnClick();

    // The share operations: the chosen panel index, its four targets, and their outcome.
    void hadleShareResultWithIndex(long index);
    void toWeChartFriend();
    void toWeChart();
    void toQOrchard();
    void toKWFriend();
    nlohmann::json& currentNavContext();
    uint64_t shareControlFlags();
    void handleSendResult(int code);
    void handleNTResultWith(bool sent);
    void showSuccessAlert();

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& webView,
        const std::shared_ptr<platform::NSURLRequest>& request,
        platform::UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView) override;
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
        const platform::NSError& error) override;

    // KPLoginJumpTokenProtocol: only the answer to this screen's own outstanding request is used.
    void onJumpTokenSuccess(const std::string& token, const std::string& url) override;
    void onJumpTokenFailed(int status, const std::string& errorMessage) override;
    void onJumpTokenError(const platform::NSError& error) override;

    const std::shared_ptr<platform::UIButton>& shareButton() const { return shareBtn_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& indicatorView() const { return indicatorView_; }

protected:
    PublicWebViewVC() = default;

private:
    void sendToNatter(int scene);
    void sendToKW(ShareTargets::Kind kind);
    void addNavLeftAndRightBtn();
    void initIndicatorView();
    void transitionImg();
    // Asks a jump token for `_currentUrl`; the screen is the facade's delegate for this request.
    void requestJumpToken();
    void loadWithTitleHeader(const std::string& address);

    std::optional<std::string> urlString_;
    bool isShowShareBtn_ = false;
    std::shared_ptr<ShareModel> shareModel_;
    std::shared_ptr<platform::UIWebView> webView_;

    std::optional<std::string> _currentUrl;
    bool _isFirstRun = false;
    bool _isGoback = false;
    bool _isShowSuccessAlert = false;
    bool awaitingJumpToken_ = false;
    std::shared_ptr<KPLoginClientService> _loginService;
    std::shared_ptr<platform::UIButton> shareBtn_;
    std::shared_ptr<platform::UIActivityIndicatorView> indicatorView_;
};
