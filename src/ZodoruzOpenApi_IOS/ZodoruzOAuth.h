#pragma once

// The KW library's authorisation object, through which an application uses the login side of
// the library. An application makes one at launch with its KW application id (ten decimal digits
// at most) and its session delegate, and keeps it for the life of its process.
//
// Making it registers the application with the library: the id is converted (an id the
// conversion refuses leaves the facade without an id, registering and requesting nothing), the
// share side learns the ids, the SDK configuration is fetched, the statistics start, and the
// login registry (OpenApi) learns the callback scheme "zodoruz" + id, the facade and the
// delegate. After that the facade holds the user's session in memory (access token, open id,
// expiry, permissions, encrypted token, KW number and web session key), runs the authorisation
// (through the KW application when it can take it, otherwise on the library's web login page),
// tells the session delegate how the login ended, and offers the raw open-API call on which the
// open-API operations stand. It keeps the table of pending open-API calls ("%d" of a call's
// number to the call) and is the target those calls answer.
//
// The session delegate and the login delegates are held weakly, except the incremental
// authorisations the facade starts itself, which it keeps until they reported. Main thread only.
//
//   oauth_ = ZodoruzOAuth::initWithAppId(std::string("1104000001"), weak_from_this());
//   oauth_->authorize({"get_user_info", "add_topic"});   // KW opens, or the web login page

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSDate.h"
#include "platform/uikit/UIAlertView.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequestDelegate.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewDelegate.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"
#include "src/ZodoruzOpenApi_IOS/setHeadImageDelegate.h"

class TCAPIRequest;
class TCAPIRequestCallback;
class TCLoginViewKit;
class TCOSDKReachability;
class TCUiKit;
class ZodoruzApiResp;
class ZodoruzIncrAuthLogic;
class ZodoruzRequest;
struct ZodoruzPlainCall;

namespace platform {
class NSNotification;
class NSTimer;
class NSURL;
} // namespace platform

// The dictionary `setUserHeadpic` takes: "pic", the image, and "filename", the name it is sent
// under ("kwPic" when missing or empty).
struct ZodoruzHeadpicInfo {
    std::shared_ptr<const platform::UIImage> pic;
    std::optional<std::string> filename;
};

class ZodoruzOAuth : public APIBaseTarget,
                     public ZodoruzSessionDelegate,
                     public ZodoruzRequestDelegate,
                     public platform::UIAlertViewDelegate,
                     public APIBaseDelegate,
                     public TCLoginViewDelegate,
                     public ZDWebViewKitDelegate,
                     public setHeadImageDelegate,
                     public std::enable_shared_from_this<ZodoruzOAuth> {
public:
    // -[ZodoruzOAuth initWithAppId:andDelegate:]
    static std::shared_ptr<ZodoruzOAuth> initWithAppId(const std::optional<std::string>& appId,
        std::weak_ptr<ZodoruzSessionDelegate> delegate);
    ~ZodoruzOAuth() override;

    ZodoruzOAuth(const ZodoruzOAuth&) = delete;
    ZodoruzOAuth& operator=(const ZodoruzOAuth&) = delete;

    // --- Class operations ---
    static std::string sdkVersion() { return "2.8"; }
    static std::string sdkSubVersion() { return "1"; }
    static std::string sdkVerison() { return std::string(sdkVersion()); }
    // The authorise state of the application's process: 0 none, 1 waiting for KW, 2 web login.
    static int authorizeState();
    static int iphoneKWVersion();
    static bool iphoneKWInstalled();
    static bool iphoneKWSupportSSOLogin();
    static bool iphoneOrchardInstalled();
    static bool iphoneOrchardSupportSSOLogin();
    // The entry for every URL by which KW, Orchard or the login page comes back.
    static bool HandleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    static bool CanHandleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    // The channel's result code (ZodoruzApiInterface.h).
    static int sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& resp);
    static std::optional<std::string> getZodoruzAppInstallUrl(const std::optional<std::string>&)
    {
        return std::nullopt;
    }

    // --- Authorisation ---
    bool authorize(const std::vector<std::string>& permissions);
    // Called off the main thread it does nothing and answers NO.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari);
    bool authorize(const std::vector<std::string>& permissions, const std::optional<std::string>& localAppId,
        bool inSafari);
    // Always YES: the KW application first, the web login page when KW cannot take the request.
    bool authorizeWithPermissions(const std::vector<std::string>& permissions, const nlohmann::json& extraParams,
        const std::weak_ptr<ZodoruzLoginDelegate>& delegate, bool inSafari);
    // Opens the web login page; the flag is not consulted.
    bool authorizeWithZodoruzAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
        const nlohmann::json& extraParams, const std::weak_ptr<ZodoruzLoginDelegate>& delegate);
    bool authorizeWithZodoruzAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
        const std::weak_ptr<ZodoruzLoginDelegate>& delegate);
    bool incrAuthWithPermissions(const std::vector<std::string>& permissions);
    bool reauthorizeWithPermissions(const std::vector<std::string>& permissions);

    // --- Session ---
    void logout(const std::shared_ptr<ZodoruzSessionDelegate>& fallbackDelegate);
    bool isSessionValid() const;
    bool isOpenIdValid() const;
    bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    bool oldCanhandleOpenURL(const std::shared_ptr<platform::NSURL>& url) const;
    std::string getOwnBaseUrl() const;
    std::optional<std::string> getUserOpenID() const { return openId_; }
    static nlohmann::json parseURLParams(const std::string& query);
    std::optional<std::string> encrytoken() const { return std::nullopt; }

    // --- Login results ---
    bool getOpenId(const std::optional<std::string>& serial);
    void getOpenIdResponse(const std::shared_ptr<APIResponse>& response);
    void zodoruzDialogLogin(const std::optional<std::string>& token, const std::optional<platform::NSDate>& date);
    // Unwraps a JSONP answer "callback( … )" and decodes the JSON text; anything else is decoded as
    // it is. Null for a text that is no JSON.
    static nlohmann::json unwrapJsonAnswer(const std::optional<std::string>& text);

    // --- Raw calls ---
    std::shared_ptr<ZodoruzRequest> openUrl(const std::string& url, nlohmann::json& params,
        const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate);
    std::shared_ptr<ZodoruzRequest> requestWithParams(nlohmann::json& params,
        const std::weak_ptr<ZodoruzRequestDelegate>& delegate);
    std::shared_ptr<ZodoruzRequest> requestWithMethodName(const std::string& methodName, nlohmann::json& params,
        const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate);
    std::shared_ptr<ZodoruzRequest> requestWithGraphPath(const std::string& graphPath,
        const std::weak_ptr<ZodoruzRequestDelegate>& delegate);
    std::shared_ptr<ZodoruzRequest> requestWithGraphPath(const std::string& graphPath, nlohmann::json& params,
        const std::weak_ptr<ZodoruzRequestDelegate>& delegate);
    std::shared_ptr<ZodoruzRequest> requestWithGraphPath(const std::string& graphPath, nlohmann::json& params,
        const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate);

    // --- Network watch of a web login ---
    bool StartNotifyNetWork();
    void onTimer();
    void reachabilityChanged(const platform::NSNotification& notification);
    void StopNotifyNetWork();

    // --- Properties ---
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(const std::optional<std::string>& token);
    const std::optional<platform::NSDate>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(const std::optional<platform::NSDate>& date) { expirationDate_ = date; }
    std::shared_ptr<ZodoruzSessionDelegate> sessionDelegate() const { return delegate_.lock(); }
    void setSessionDelegate(std::weak_ptr<ZodoruzSessionDelegate> delegate);
    const std::optional<std::string>& localAppId() const { return localAppId_; }
    void setLocalAppId(const std::optional<std::string>& id) { localAppId_ = id; }
    std::optional<std::string> openId() const { return openId_; }
    void setOpenId(const std::optional<std::string>& openId);
    const std::optional<std::string>& redirectURI() const { return redirectURI_; }
    void setRedirectURI(const std::optional<std::string>& uri) { redirectURI_ = uri; }
    // The connection application id, absent while the conversion refused the given one.
    const std::optional<std::string>& appId() const { return appId_; }
    void setAppId(const std::optional<std::string>& appId) { appId_ = appId; }
    const std::optional<std::string>& uin() const { return uin_; }
    void setUin(const std::optional<std::string>& uin);
    const std::optional<std::string>& skey() const { return skey_; }
    void setSkey(const std::optional<std::string>& skey) { skey_ = skey; }
    const nlohmann::json& passData() const { return passData_; }
    void setPassData(const nlohmann::json& data) { passData_ = data; }
    const std::vector<std::string>& permissions() const { return permissions_; }
    void setPermissions(const std::vector<std::string>& permissions) { permissions_ = permissions; }
    const std::shared_ptr<TCOSDKReachability>& reachHost() const { return reachHost_; }
    const std::shared_ptr<platform::NSTimer>& timer() const { return timer_; }
    void setTimer(std::shared_ptr<platform::NSTimer> timer) { timer_ = std::move(timer); }
    const std::optional<std::string>& userNick() const { return userNick_; }
    void setUserNick(const std::optional<std::string>& nick) { userNick_ = nick; }
    bool userGetUserInfo() const { return userGetUserInfo_; }
    void setUserGetUserInfo(bool value) { userGetUserInfo_ = value; }
    const std::shared_ptr<TCUiKit>& tcUiKit() const { return tcUiKit_; }
    void setTcUiKit(std::shared_ptr<TCUiKit> kit) { tcUiKit_ = std::move(kit); }
    // Web logins in flight: serial to the delegate that waits for it.
    const std::map<std::string, std::weak_ptr<ZodoruzLoginDelegate>>& loginDict() const { return loginDict_; }
    const nlohmann::json& openIdDict() const { return openIdDict_; }
    const std::optional<std::string>& encryToken() const { return encryToken_; }
    void setEncryToken(const std::optional<std::string>& token);
    const std::shared_ptr<ZodoruzRequest>& request() const { return request_; }
    const std::shared_ptr<TCLoginViewKit>& loginViewKit() const { return loginViewKit_; }

    // --- The table of pending calls ---
    void addAPIRequest(const std::shared_ptr<APIBase>& call);
    std::shared_ptr<APIBase> apiRequest(const std::string& key) const;
    std::size_t apiRequestCount() const { return apiRequests_.size(); }
    void cancelWithRequestKey(const std::optional<std::string>& key);
    void deleteAPIRequestBySeq(const std::string& key) override;

    // --- Callbacks the facade answers ---
    // As its own login delegate (for `authorize`).
    void zodoruzDidLogin() override;
    void zodoruzDidNotLogin(bool cancelled) override;
    void zodoruzDidNotNetWork() override;
    // What the incremental authorisations report to.
    void zodoruzDidUpdate(ZodoruzOAuth& oauth) override;
    void zodoruzFailedUpdate(int reason) override;
    // Asked by the request layer when an answer reports a missing permission.
    bool zodoruzNeedPerformIncrAuth(const std::vector<std::string>& permissions) override;
    bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth& oauth, const std::vector<std::string>& permissions) override;
    bool zodoruzNeedPerformReAuth(ZodoruzOAuth& oauth) override;
    // As the web login page's delegate (ZodoruzOAuthWebLogin.cpp). Only the facade's own page
    // counts, and only for a login it started: a report naming no login under way is dropped.
    void loginViewKitDidSucceedLogin(const std::shared_ptr<TCLoginViewKit>& kit,
        const std::optional<std::string>& serial) override;
    void loginViewKitDidFailuredWithError(const std::shared_ptr<TCLoginViewKit>& kit,
        const std::optional<platform::NSError>& error, const std::optional<std::string>& serial) override;
    bool loginViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<TCLoginViewKit>& kit,
        platform::UIInterfaceOrientation orientation) override;
    platform::UIInterfaceOrientationMask supportedInterfaceOrientationsWithLoginWebkit(
        const std::shared_ptr<TCLoginViewKit>& kit) override;
    bool shouldAutorotateWithLoginWebkit(const std::shared_ptr<TCLoginViewKit>& kit) override;
    // As the delegate of its own raw calls (the dialog login's "m_me").
    void requestDidLoad(ZodoruzRequest& request, const nlohmann::json& result, const std::string& data) override;

    // --- Open-API operations (ZodoruzOAuthOpenApi.cpp) ---
    // Each sends one call of the open platform and answers YES; NO, sending nothing, without a
    // valid session and open id. The answer reaches the session delegate's operation of the same
    // name, when it has it. The calls that take parameters use the caller's dictionary itself.
    bool getUserInfo();
    bool getListAlbum();
    bool getListPhotoWithParams(nlohmann::json& params);
    bool addShareWithParams(nlohmann::json& params);
    bool uploadPicWithParams(nlohmann::json& params);
    bool addAlbumWithParams(nlohmann::json& params);
    bool addOneBlogWithParams(nlohmann::json& params);
    bool checkPageFansWithParams(nlohmann::json& params);
    bool addTopicWithParams(nlohmann::json& params);
    bool getVipInfo();
    bool getVipRichInfo();
    bool matchNickTips(nlohmann::json& params);
    bool getIntimateFriends(nlohmann::json& params);
    // The calls' answers, as the calls' target: each takes the call out of the table and hands
    // the response on (the "converted" ones turn the server's "ret" into the error fields first).
    void getUserInfoResponse(const std::shared_ptr<APIResponse>& response) override;
    void getListAlbumResponse(const std::shared_ptr<APIResponse>& response) override;
    void getListPhotoResponse(const std::shared_ptr<APIResponse>& response) override;
    void addShareResponse(const std::shared_ptr<APIResponse>& response) override;
    void uploadPicResponse(const std::shared_ptr<APIResponse>& response) override;
    void addAlbumResponse(const std::shared_ptr<APIResponse>& response) override;
    void addOneBlogResponse(const std::shared_ptr<APIResponse>& response) override;
    void checkPageFansResponse(const std::shared_ptr<APIResponse>& response) override;
    void addTopicResponse(const std::shared_ptr<APIResponse>& response) override;
    void getVipInfoResponse(const std::shared_ptr<APIResponse>& response) override;
    void getVipRichInfoResponse(const std::shared_ptr<APIResponse>& response) override;
    void matchNickTipsResponse(const std::shared_ptr<APIResponse>& response) override;
    void getIntimateFriendsResponse(const std::shared_ptr<APIResponse>& response) override;
    // The generic CGI call: the request when it was sent, else null.
    std::shared_ptr<TCAPIRequest> cgiRequestWithURL(const std::shared_ptr<platform::NSURL>& url,
        const std::string& method, const nlohmann::json& params, const std::weak_ptr<TCAPIRequestCallback>& callback);
    bool sendAPIRequest(const std::shared_ptr<TCAPIRequest>& request,
        const std::weak_ptr<TCAPIRequestCallback>& callback);
    void onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response);
    // Cancels and removes the first pending call whose user data is `userData`.
    bool cancel(const nlohmann::json& userData);
    // Cancels every pending call; the entries stay in the table (their answers no longer come).
    void cancelAllAPIRequest();
    // The MD5 text of the salted token, application id and open id, for the web dialogs.
    std::string localEncrytedToken() const;
    void openSDKWebViewKWShareEnable();
    // Undoes the HTML escapes of a nickname ("\\n", "&#92;", "&#39;", "&quot;", "&lt;", "&gt;").
    static std::optional<std::string> stringByTCOSDKReplacingHtmlEscapes(const std::optional<std::string>& text);
    // APIBaseDelegate: the progress of the uploads, for the session delegate.
    void apiBaseDidSendBodyData(APIBase& call, std::int32_t bytesWritten, std::int32_t totalBytesWritten,
        std::int32_t totalBytesExpectedToWrite) override;

    // --- Social dialogs (ZodoruzOAuthDialogs.cpp) ---
    // Each answers NO, opening nothing, without a valid session and open id, and NO with the
    // platform's alert for arguments it refuses. Otherwise YES: the dialog opens in Orchard (version
    // 4 and later) as a command, or as "local.html" of the library's resource bundle in the web
    // window, whose page leads to the dialog on the Orchard static-page host. The answer reaches
    // the session delegate's "<dialog>Response:" operation or `responseDidReceived`.
    // The story always opens in the web window; it takes "userData" out of the caller's values.
    bool sendStory(nlohmann::json& values, const std::vector<std::string>& friendList);
    bool sendAppInvitationWithDescription(const std::optional<std::string>& description,
        const std::optional<std::string>& imageURL, const std::optional<std::string>& source);
    // `type` "pk" or "brag".
    bool sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
        const std::optional<std::string>& imageURL, const std::optional<std::string>& message,
        const std::optional<std::string>& source);
    // `type` "request" or "freegift".
    bool sendGiftRequest(const std::optional<std::string>& receiver, const std::optional<std::string>& exclude,
        const std::optional<std::string>& specified, bool only, const std::optional<std::string>& type,
        const std::optional<std::string>& title, const std::optional<std::string>& message,
        const std::optional<std::string>& imageURL, const std::optional<std::string>& source);
    // YES when the story has a title that is not blank; else the alert and NO.
    bool checkSendStoryParam(const nlohmann::json& values, const std::vector<std::string>& friendList);
    // ZDWebViewKitDelegate: a web dialog ends by loading the callback scheme "zodoruz<appId>", whose
    // host names the dialog and whose path the outcome; the window closes and the answer goes to
    // the session delegate. Every other address loads.
    bool webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& kit,
        const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type) override;
    // --- Head picture (ZodoruzOAuthHeadPic.cpp) ---
    // NO without a valid session and open id. A picture of at most 3264 × 2448 opens the
    // head-image editor in the library's own window (the nickname is fetched for it when none is
    // known); no picture, or a larger one, is answered at once through the session delegate's
    // `setUserHeadpicResponse` (retCode 1, detailRetCode 65536). YES otherwise.
    bool setUserHeadpic(const ZodoruzHeadpicInfo& info);
    // The same, but the editor is handed back through `viewController` for the application to
    // present.
    bool setUserHeadpic(const ZodoruzHeadpicInfo& info, std::shared_ptr<platform::UIViewController>& viewController);
    // The editor's picture: sent to "user/set_user_face" as PNG, or as JPEG at 0.5 when the PNG
    // is over 102,400 bytes; the call's number, or -1 when nothing was sent.
    std::int32_t didFinishedSetUserLocalPic(const std::shared_ptr<SetHeadImageViewController>& controller,
        const std::shared_ptr<const platform::UIImage>& image, const std::string& fileName) override;
    // The editor is done: it closes 0.1 s later.
    void didCancelled(std::int32_t seq) override;
    void onTimerCloseTcWindow();
    // The upload's answer: to the editor, then (converted) to the session delegate.
    void setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response) override;
    // The nickname fetched for the editor: stored, and handed to the editor; the delegate hears
    // nothing of it.
    void getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response);

    bool isZodoruzOAuthFacade() const override { return true; }

    // The application id the library registered last (the registration of the current
    // application's process), absent before the process's first authorisation object.
    static std::optional<std::string> registeredAppId();

    // Testing
    // Told every creation as it happens, as "initWithAppId:andDelegate: <id>".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    ZodoruzOAuth() = default;
    // One plain call of the open platform (ZodoruzOAuthOpenApi.cpp).
    bool sendPlainCall(const ZodoruzPlainCall& call, nlohmann::json& params);
    // The same, answering the call sent (null when nothing was sent).
    std::shared_ptr<APIBase> startPlainCall(const ZodoruzPlainCall& call, nlohmann::json& params);
    void answerPlainCall(const ZodoruzPlainCall& call, const std::shared_ptr<APIResponse>& response);
    void appBecomeActive();
    void showNetworkAlert();
    // Keeps an incremental authorisation until it reported.
    std::shared_ptr<ZodoruzIncrAuthLogic> makeIncrAuthLogic(std::optional<std::string> reportAction);
    void forgetIncrAuthLogics();
    std::shared_ptr<ZodoruzLoginDelegate> takeWebLoginDelegate(const std::optional<std::string>& serial, bool remove);
    // Hands the encrypted token to the hidden token web view, under the user the session names.
    void storeEncryToken();
    // The social dialogs' two roads (ZodoruzOAuthDialogs.cpp).
    std::optional<std::string> localDialogAddress(const nlohmann::json& params) const;
    bool openWebDialog(const nlohmann::json& params, const std::string& title);
    nlohmann::json orchardDialogParams() const;
    nlohmann::json webDialogParams(const char* iface) const;
    void showDialogAlert(const std::string& title, const std::string& message, const std::string& button);

    std::map<std::string, std::shared_ptr<APIBase>> apiRequests_;
    // The open-id lookups of web logins, kept apart from the pending calls until they answered.
    std::map<std::string, std::shared_ptr<APIBase>> openIdLookups_;
    std::optional<std::string> accessToken_;
    std::optional<platform::NSDate> expirationDate_;
    std::weak_ptr<ZodoruzSessionDelegate> delegate_;
    std::optional<std::string> localAppId_;
    std::optional<std::string> openId_;
    std::optional<std::string> redirectURI_;
    std::vector<std::string> permissions_;
    std::shared_ptr<ZodoruzRequest> request_;
    std::shared_ptr<TCLoginViewKit> loginViewKit_;
    std::optional<std::string> userNick_;
    bool userGetUserInfo_ = false;
    std::shared_ptr<TCOSDKReachability> reachHost_;
    std::shared_ptr<platform::NSTimer> timer_;
    std::optional<std::string> appId_;
    std::map<std::string, std::weak_ptr<ZodoruzLoginDelegate>> loginDict_;
    std::optional<std::string> encryToken_;
    std::optional<std::string> uin_;
    std::optional<std::string> skey_;
    nlohmann::json passData_ = nlohmann::json::object();
    std::shared_ptr<TCUiKit> tcUiKit_;
    nlohmann::json openIdDict_ = nlohmann::json::object();
    // The incremental authorisations under way; each leaves once it reported.
    std::vector<std::shared_ptr<ZodoruzIncrAuthLogic>> incrAuthLogics_;
    // One network alert per outage: set when it shows, cleared when the network comes back.
    bool networkAlertShown_ = false;
    bool observingReachability_ = false;
};
