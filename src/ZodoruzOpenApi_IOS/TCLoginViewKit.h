#pragma once

// The web login: the open platform's OAuth login page ("m_authorize") in the library's web window
// or in a browser. The kit is a `ZDWebViewKit` that is its own kit delegate: it watches every
// address the page loads and ends the login in one of three ways: the redirect address with the
// token, a return address in the application's "zodoruz<appId>" scheme, or a hand-over to the KW
// browser (or the system browser) with a random key per login, whose return the facade passes
// to `handleOpenURL`. Each login is reported once to the login delegate (held weakly) with its
// serial number.
//
// A browser's return is checked before anything in it is acted on: its serial number must name a
// login under way with its key; a `cb` script it names is run only when it is a plain name; and
// a return that brings no usable token (it decodes empty, or lasts 0 s) is a failure, never a
// silent end.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSDate.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewDelegate.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

class ZodoruzLoginDelegate;

class TCLoginViewKit final : public ZDWebViewKit, public ZDWebViewKitDelegate {
public:
    // -[TCLoginViewKit init]
    static std::shared_ptr<TCLoginViewKit> init();
    // -[TCLoginViewKit initWithAppId:redirectURI:permissions:loginDelegate:]
    static std::shared_ptr<TCLoginViewKit> initWithAppId(std::optional<std::string> appId,
        std::optional<std::string> redirectURI, std::vector<std::string> permissions,
        std::weak_ptr<TCLoginViewDelegate> loginDelegate);
    ~TCLoginViewKit() override;

    void setAuthorData(std::optional<std::string> appId, std::optional<std::string> redirectURI,
        std::vector<std::string> permissions);
    void clearData();
    void cleanUp();
    bool openWithAppId(std::optional<std::string> appId, std::optional<std::string> redirectURI,
        std::vector<std::string> permissions, std::weak_ptr<TCLoginViewDelegate> loginDelegate);
    bool open();
    // The page in the web window; NO without an application id.
    bool openWithExtraParams(const nlohmann::json& extraParams);
    bool openWithSafari();
    // The page in a browser; whether one was opened.
    bool openWithSafariAndExtraParams(const nlohmann::json& extraParams);
    // "zodoruz<appId>://<redirectURI>"
    std::string getOwnBaseUrl() const;
    static std::string generateUrlString(const std::string& base, const nlohmann::json& params);
    bool loadReqURL(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate) override;
    bool openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
        std::weak_ptr<ZDWebViewKitDelegate> delegate);
    bool canHandleOpenURL(const std::string& url) const;
    // A browser login's return; YES when it was one.
    bool handleOpenURL(const std::string& url);
    // Pairs after splitting at "&" and "=", values unescaped; nothing without pairs.
    static std::optional<nlohmann::json> parseURLParams(const std::string& query);
    // Evaluates the script in the page, then closes the window.
    void doJsFun(const std::optional<std::string>& script);
    // Whether a return's `cb` may be run: letters, digits, "_", "$" and "." only.
    static bool isPlainCallbackName(const std::string& name);

    // ZDWebViewKitDelegate (the kit is its own)
    void webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>& kit,
        const std::optional<platform::NSError>& error) override;
    void webViewKitDidLoadWithNetworkError(const std::shared_ptr<ZDWebViewKit>& kit,
        const platform::NSError& error) override;
    bool webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& kit,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    bool webViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<ZDWebViewKit>& kit,
        platform::UIInterfaceOrientation orientation) override;
    platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithWebkit(
        const std::shared_ptr<ZDWebViewKit>& kit) override;
    bool shouldAutorotateWithWebkit(const std::shared_ptr<ZDWebViewKit>& kit) override;

    // Properties.
    bool isUseSafari() const { return isUseSafari_; }
    bool isBrowserError() const { return isBrowserError_; }
    bool isUserCancel() const { return isUserCancel_; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    const std::optional<std::string>& openId() const { return openId_; }
    const std::optional<platform::NSDate>& expirationDate() const { return expirationDate_; }
    const std::optional<std::string>& appId() const { return appId_; }
    const std::optional<std::string>& redirectURI() const { return redirectURI_; }
    const std::vector<std::string>& permissions() const { return permissions_; }
    std::shared_ptr<TCLoginViewDelegate> loginDelegate() const { return loginDelegate_.lock(); }
    void setLoginDelegate(std::weak_ptr<TCLoginViewDelegate> delegate) { loginDelegate_ = std::move(delegate); }
    const nlohmann::json& extraParams() const { return extraParams_; }
    void setExtraParams(nlohmann::json params) { extraParams_ = std::move(params); }
    const std::optional<std::string>& encryToken() const { return encryToken_; }
    const std::optional<std::string>& payToken() const { return payToken_; }
    const nlohmann::json& passData() const { return passData_; }
    std::weak_ptr<ZodoruzLoginDelegate> newloginDelegate() const { return newloginDelegate_; }
    void setNewloginDelegate(std::weak_ptr<ZodoruzLoginDelegate> delegate) { newloginDelegate_ = std::move(delegate); }
    const std::optional<std::string>& serial() const { return serial_; }
    void setSerial(std::optional<std::string> serial) { serial_ = std::move(serial); }
    const std::optional<std::string>& errorUrl() const { return errorUrl_; }
    // The browser logins under way: serial number → their random key.
    std::size_t pendingBrowserLogins() const { return loginDict_.size(); }

protected:
    std::optional<BridgeOperation> bridgeOperation(const std::string& selector) const override;

private:
    TCLoginViewKit() = default;
    std::shared_ptr<TCLoginViewKit> self() { return std::static_pointer_cast<TCLoginViewKit>(shared_from_this()); }
    // The redirect host: `redirectURI` after "://", or the vendor home host.
    std::string redirectHost() const;
    nlohmann::json pageParameters(const nlohmann::json& extraParams) const;
    void takeRedirectToken(const std::string& address);
    void reportFailure(const std::optional<platform::NSError>& error, const std::optional<std::string>& serial);
    void reportSuccess(const std::optional<std::string>& serial);

    struct BrowserLogin {
        std::string tokenKey;
        std::weak_ptr<ZodoruzLoginDelegate> newLoginDel;
    };

    bool isUseSafari_ = false;
    bool isBrowserError_ = false;
    bool isUserCancel_ = false;
    unsigned loginCount_ = 0;
    std::optional<std::string> accessToken_;
    std::optional<std::string> openId_;
    std::optional<platform::NSDate> expirationDate_;
    std::optional<std::string> appId_;
    std::optional<std::string> redirectURI_;
    std::vector<std::string> permissions_;
    std::weak_ptr<TCLoginViewDelegate> loginDelegate_;
    nlohmann::json extraParams_ = nlohmann::json::object();
    std::optional<std::string> encryToken_;
    std::optional<std::string> payToken_;
    nlohmann::json passData_ = nlohmann::json::object();
    std::weak_ptr<ZodoruzLoginDelegate> newloginDelegate_;
    std::optional<std::string> serial_;
    std::optional<std::string> errorUrl_;
    std::map<std::string, BrowserLogin> loginDict_;
};
