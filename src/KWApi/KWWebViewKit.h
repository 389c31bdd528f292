#pragma once

// The web share: where a share to a KW friend or to Orchard goes when the KW application cannot
// take it. Two forms:
//  - the SDK web share: KW's share page in the library's own sliding window (a `ZDWebViewKit`).
//    The page may ask, through addresses in the scheme "openjsbridge", for the share's picture to
//    be uploaded (`KWOpenUpload`), for the web share to be switched off, or to record its result.
//    When the page leads to the application's return address, or its window closes, the result
//    goes to the application through its own URL scheme, exactly once per share;
//  - the browser share: the share page in the KW browser (new or old edition) or in the system
//    browser; the page itself leads back to the application's return address.
// It also recognises a return address and turns it into a share response
// (`canHanleOpenUrlFromSafari`, `messageWithSafariUrl`), for the application's open-URL handler.
//
// A return address is "zodoruz<application id>://<callback host>/?#action=…&result=…&response=…".
// It is recognised by parsing it, never by looking for pieces of it in the text: its scheme must
// be "zodoruz" plus the registered application id or the registered scheme, in any case, and its
// host the callback host. The open-URL side and the share window read it with the same code.
//
// One per application process; main thread. It owns its kit (created with it, reused for every
// share); the kit and the upload hold it weakly as their delegate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/net/NSURL.h"
#include "src/KWApi/KWOpenUpload.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

namespace platform {
class NSTimer;
class NSURLRequest;
} // namespace platform

class KWApiMessage;

class KWWebViewKit final : public ZDWebViewKitDelegate,
                           public KWOpenUploadDelegate,
                           public std::enable_shared_from_this<KWWebViewKit> {
public:
    static std::shared_ptr<KWWebViewKit> instance();
    ~KWWebViewKit() override;

    // The send code: 0 when the page opened; 1, 5 or -1 (see the parameters)
    // before anything shows.
    int openSDKWebKWShare(const std::shared_ptr<KWApiMessage>& message);
    int openWebKWShare(const std::shared_ptr<KWApiMessage>& message);
    // Fill `param` with the page parameters when the answer is 0; 1, 5 or -1
    // leave it as it was.
    int setSDKWebShareParam(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    int setShareParam(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    // Add the form's fixed parameters and answer the page address.
    std::optional<std::string> webShareToOrchard(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    std::optional<std::string> webShareToFriend(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    std::optional<std::string> shareToOrchard(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    std::optional<std::string> shareToFriend(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param);
    // Hands the share's picture to the upload (a news object's preview data when
    // it has no preview address, an image object's data) and gives the upload the
    // application id.
    void setUploadImageData(const std::shared_ptr<KWApiMessage>& message);
    void reset();

    // +[KWWebViewKit canHanleOpenUrlFromSafari:] (spelled so) and +[KWWebViewKit
    // messageWithSafariUrl:]: whether the address is a return address, and the
    // type-6 message it stands for (nothing for one whose action is neither
    // "shareToKW" nor "share").
    static bool canHanleOpenUrlFromSafari(const std::shared_ptr<platform::NSURL>& url);
    static std::shared_ptr<KWApiMessage> messageWithSafariUrl(const std::shared_ptr<platform::NSURL>& url);
    // The JSON the text holds; nothing when absent or not JSON.
    static std::optional<nlohmann::json> JSONValue(const std::optional<std::string>& text);
    // The well-formed key=value pairs after the first `separator`, unescaped; an
    // empty object without one.
    static nlohmann::json dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator);
    // The address's query pairs, unescaped.
    nlohmann::json parseJSURLParamter(const std::shared_ptr<platform::NSURL>& url) const;
    bool isNewKWBrowserInstall() const;
    bool isOldKWBrowserInstall() const;

    // The page's bridge: "uploadImage", "updateSDKWebShare", "updateShareResult";
    // others do nothing.
    void handleOpenJSBridge(const std::shared_ptr<platform::NSURLRequest>& request);
    void doUploadImage(const nlohmann::json& params);
    void doUpdateSDKsWebShareEnableConfig(const nlohmann::json& params);
    void doUpdateShareResult(const nlohmann::json& params);
    // Evaluates "uploadImageCallback(<the dictionary's JSON>)" in the share page.
    void returnResultToJs(const nlohmann::json& result);
    // Evaluated in the share page on a later turn of the main queue.
    void executeJsScript(const std::string& script);
    // Drops a pending timer and shows the kit's window.
    void openWebKit();

    // KWOpenUploadDelegate
    void onKWOpenUploadResult(const nlohmann::json& result) override;

    // ZDWebViewKitDelegate: the share page's return address and bridge calls are taken here and
    // never loaded; a window that closes without a return answers "cancel" (or the result the
    // page recorded). Load errors leave the window open: the page decides.
    bool webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& kit,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    void webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>& kit,
        const std::optional<platform::NSError>& error) override;
    bool webViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<ZDWebViewKit>& kit,
        platform::UIInterfaceOrientation orientation) override;
    platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithWebkit(
        const std::shared_ptr<ZDWebViewKit>& kit) override;
    bool shouldAutorotateWithWebkit(const std::shared_ptr<ZDWebViewKit>& kit) override;

    bool isComplete() const { return isComplete_; }
    const std::shared_ptr<ZDWebViewKit>& webViewKit() const { return webViewKit_; }
    int32_t ret() const { return ret_; }
    int32_t isClosed() const { return isClosed_; }

    KWWebViewKit(const KWWebViewKit&) = delete;
    KWWebViewKit& operator=(const KWWebViewKit&) = delete;

private:
    KWWebViewKit() = default;
    std::optional<std::string> pageAddress(const char* path, bool openApiHost, const nlohmann::json& param) const;
    // The share's result as the return address the application is asked to open.
    std::string resultAddress() const;

    bool isComplete_ = false;
    std::shared_ptr<ZDWebViewKit> webViewKit_;
    std::shared_ptr<platform::NSTimer> timer_;
    int32_t ret_ = 0;
    int32_t isClosed_ = 0;
};
