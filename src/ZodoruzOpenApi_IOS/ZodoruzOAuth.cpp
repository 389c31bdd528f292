/*
 * Implements the authorisation facade's creation, teardown, session state, pending-call table, raw
 * open-API calls and update callbacks. `initWithAppId` records the application id in the
 * per-process state, converts it, and only on success registers with the KW side, the
 * configuration, statistics and the login registry. Session setters also push their values to
 * `KWApi`. Raw calls all pass through `openUrl`, which adds the consumer key, token and open id.
 * Update callbacks forward to the session delegate and then drop incremental authorisations that
 * have reported.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <algorithm>
#include <mutex>

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/net/NSURL.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWCallObserver.h"
#include "src/KWApi/TXAppidConvert.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"
#include "src/ZodoruzOpenApi_IOS/TCWebViewLoadJs.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzIncrAuthLogic.h"

namespace {

// The registration and the call observer belong to the application that made them, so they live
// in its process and go when the process ends.
struct ZodoruzOAuthState {
    // Records each facade creation for tests.
    KWCallObserver calls;
    // Guards `registeredAppId`.
    std::mutex mutex;
    // The id as the caller gave it, before conversion.
    std::optional<std::string> registeredAppId;
};

// One state per application context, created on first use.
std::shared_ptr<ZodoruzOAuthState> oauthState()
{
    return platform::ApplicationContext::current()->shared<ZodoruzOAuthState>(
        [] { return std::make_shared<ZodoruzOAuthState>(); });
}

} // namespace

std::shared_ptr<ZodoruzOAuth> ZodoruzOAuth::initWithAppId(const std::optional<std::string>& appId,
    std::weak_ptr<ZodoruzSessionDelegate> delegate)
{
    std::shared_ptr<ZodoruzOAuth> oauth(new ZodoruzOAuth());
    const auto s = oauthState();
    {
        // Recorded before conversion, so a refused id still becomes the registered one.
        std::lock_guard lock(s->mutex);
        s->registeredAppId = appId;
    }
    s->calls.tell("initWithAppId:andDelegate: " + appId.value_or("(null)"));

    TXAppidConvert convert;
    // A refused id ends here. The facade has no `appId_` and no session delegate, and registers,
    // fetches and observes nothing.
    if (!convert.InitWithAppId(appId))
        return oauth;
    oauth->appId_ = convert.GetConnectionAppId();
    // The login registry learns the callback scheme, the facade and the delegate.
    oauth->setSessionDelegate(std::move(delegate));
    oauth->redirectURI_ = TCOSDKEndpoints::kHomeHost;
    oauth->userGetUserInfo_ = true;
    // The share side learns the ids, and the plug-in record goes onto the registry board KW reads.
    KWApi::registerZURidovorAppId(convert.GetConnectionAppId());
    KWApi::registerPluginWithId(convert.GetMKWAppId());

    auto config = ConfigManager::GetInstance();
    config->setAppid(appId);
    config->requestConfig();
    config->requestSDKWebViewConfig();
    TCDataReport::staStart(appId);
    OpenApi::setZodoruzAuthorizeState(0);
    // The lambda holds the facade weakly, so the observation does not keep it alive. Once the
    // facade is gone, a notification does nothing.
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        oauth->weak_from_this(),
        [weak = oauth->weak_from_this()](const platform::NSNotification&) {
            if (auto self = weak.lock())
                self->appBecomeActive();
        },
        platform::UIApplicationDidBecomeActiveNotification);
    return oauth;
}

ZodoruzOAuth::~ZodoruzOAuth()
{
    // Leaves the login registry under the connection id, with the delegate, if it is still alive,
    // and this facade.
    OpenApi::unRegisterApp(appId_, delegate_.lock().get(), this);
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (timer_)
        timer_->invalidate();
    // Pending calls end with the facade: none of them may deliver to it afterwards.
    auto calls = std::move(apiRequests_);
    for (auto& [key, call] : calls) {
        call->setTarget({});
        call->setDelegate({});
        call->cancel();
    }
    auto lookups = std::move(openIdLookups_);
    for (auto& [key, call] : lookups) {
        call->setTarget({});
        call->cancel();
    }
    if (request_)
        request_->setDelegate({});
    // The page stays on screen until it closes, but tells nobody any more.
    if (loginViewKit_)
        loginViewKit_->setLoginDelegate({});
    TCWebViewLoadJs::clear();
}

// --- Class operations ---

int ZodoruzOAuth::authorizeState() { return OpenApi::zodoruzAuhorizeState(); }

int ZodoruzOAuth::iphoneKWVersion() { return OpenApi::kwVersion(); }

bool ZodoruzOAuth::iphoneKWInstalled() { return iphoneKWVersion() != 0; }

bool ZodoruzOAuth::iphoneKWSupportSSOLogin()
{
    // Single sign-on through KW needs version 2 on systems below 7.0 and version 3 from 7.0 on.
    // For example, KW version 2 on system 7.1 answers NO.
    return iphoneKWVersion() >= (TcApiTool::systemVersion() < 7.0F ? 2 : 3);
}

bool ZodoruzOAuth::iphoneOrchardInstalled() { return OpenApi::orchardVersion() != 0; }

bool ZodoruzOAuth::iphoneOrchardSupportSSOLogin()
{
    // The same rule for Orchard, with thresholds 3 and 5.
    return OpenApi::orchardVersion() >= (TcApiTool::systemVersion() < 7.0F ? 3 : 5);
}

bool ZodoruzOAuth::HandleOpenURL(const std::shared_ptr<platform::NSURL>& url) { return OpenApi::handleOpenURL(url); }

bool ZodoruzOAuth::CanHandleOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    // The message channel is asked first; the login registry only when the channel does not take
    // the URL.
    return ZodoruzApiInterface::canOpenURL(url, {}) || OpenApi::canHandleOpenURL(url);
}

int ZodoruzOAuth::sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& resp)
{
    return ZodoruzApiInterface::sendRespMessageToZodoruzApp(resp);
}

void ZodoruzOAuth::appBecomeActive()
{
    // A login sent to KW that never came back ends here, without a callback.
    if (OpenApi::zodoruzAuhorizeState() == 1)
        OpenApi::setZodoruzAuthorizeState(0);
}

// --- Session ---

void ZodoruzOAuth::logout(const std::shared_ptr<ZodoruzSessionDelegate>& fallbackDelegate)
{
    // Keeps the facade alive through the logout callback, which may release it.
    const auto self = shared_from_this();
    setAccessToken(std::nullopt);
    setOpenId(std::nullopt);
    setExpirationDate(std::nullopt);
    setPermissions({});
    // Deliberately leaves the KW route closed until the next registration (`setSessionDelegate`).
    OpenApi::clearParam();
    const auto delegate = delegate_.lock();
    // The fallback is told only when the registered delegate is gone or lacks `zodoruzDidLogout`;
    // at most one of them hears the logout.
    if (delegate && delegate->respondsToSelector("zodoruzDidLogout"))
        delegate->zodoruzDidLogout();
    else if (fallbackDelegate && fallbackDelegate->respondsToSelector("zodoruzDidLogout"))
        fallbackDelegate->zodoruzDidLogout();
}

bool ZodoruzOAuth::isSessionValid() const
{
    // A web session (key and KW number) counts as valid whatever the token and expiry.
    if (skey_ && uin_)
        return true;
    // The token must expire strictly after now; an expiry equal to the current time is already
    // invalid.
    return accessToken_ && expirationDate_ && *expirationDate_ > platform::NSDate::date();
}

bool ZodoruzOAuth::isOpenIdValid() const { return (skey_ && uin_) || openId_.has_value(); }

std::string ZodoruzOAuth::getOwnBaseUrl() const
{
    return "zodoruz" + appId_.value_or("(null)") + "://" + redirectURI_.value_or("(null)");
}

nlohmann::json ZodoruzOAuth::parseURLParams(const std::string& query)
{
    auto parameters = nlohmann::json::object();
    // For example, "a=1&b&c=x%20y" gives {"a":"1","c":"x y"}. "b" has fewer than two parts, and in
    // "k=1=2" only "1" is kept, since only the second component is read.
    for (const auto& piece : platform::NSString::componentsSeparatedByString(query, "&")) {
        const auto parts = platform::NSString::componentsSeparatedByString(piece, "=");
        if (parts.size() < 2)
            continue;
        // A broken escape would be a nil value: the piece is skipped.
        if (const auto value = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(parts[1]))
            parameters[parts[0]] = *value;
    }
    return parameters;
}

// --- Properties with effects ---

void ZodoruzOAuth::setAccessToken(const std::optional<std::string>& token)
{
    accessToken_ = token;
    // `KWApi` is told even of a cleared token, so the share side never keeps a stale one.
    KWApi::registerAccessToken(token);
}

void ZodoruzOAuth::setOpenId(const std::optional<std::string>& openId)
{
    openId_ = openId;
    KWApi::registerZURidovorOpenId(openId_);
}

void ZodoruzOAuth::setUin(const std::optional<std::string>& uin)
{
    uin_ = uin;
    // Only a present number reaches `KWApi`; clearing it does not.
    if (uin)
        KWApi::registerKWUin(uin);
}

void ZodoruzOAuth::setEncryToken(const std::optional<std::string>& token)
{
    encryToken_ = token;
    // Only a present token reaches the token web view.
    if (token)
        storeEncryToken();
}

void ZodoruzOAuth::storeEncryToken()
{
    // The Orchard pages read the token under "<openId>_<appId>": the view does nothing without
    // either of them.
    TCWebViewLoadJs::getInstance()->loadJS(appId_, openId_, encryToken_);
}

void ZodoruzOAuth::setSessionDelegate(std::weak_ptr<ZodoruzSessionDelegate> delegate)
{
    // A live delegate is stored and registered with the registry under `appId_`. An expired or
    // empty one unregisters the old delegate and clears it.
    if (!delegate.expired()) {
        delegate_ = delegate;
        OpenApi::registerAppWithDelegateAndOldApi(appId_, delegate, weak_from_this());
        return;
    }
    OpenApi::unRegisterAppSessionDelegate(delegate_.lock().get());
    delegate_.reset();
}

// --- The table of pending calls ---

void ZodoruzOAuth::addAPIRequest(const std::shared_ptr<APIBase>& call)
{
    // The key is the decimal text of the call's number, so a call with the same number replaces
    // the earlier one. A null call is ignored.
    if (call)
        apiRequests_[std::to_string(call->seq())] = call;
}

std::shared_ptr<APIBase> ZodoruzOAuth::apiRequest(const std::string& key) const
{
    auto found = apiRequests_.find(key);
    return found == apiRequests_.end() ? nullptr : found->second;
}

void ZodoruzOAuth::cancelWithRequestKey(const std::optional<std::string>& key)
{
    if (!key)
        return;
    // Keeps the facade alive while the cancelled call lets go of it.
    auto self = shared_from_this();
    if (auto call = apiRequest(*key)) {
        call->setTarget({});
        call->setDelegate({});
        call->cancel();
    }
    // Runs even when no call was found, and also drops an open-id lookup under the same key.
    deleteAPIRequestBySeq(*key);
}

void ZodoruzOAuth::deleteAPIRequestBySeq(const std::string& key)
{
    APIBase::removeFromTable(apiRequests_, key);
    openIdLookups_.erase(key);
}

// --- Raw calls ---

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::openUrl(const std::string& url, nlohmann::json& params,
    const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    // The caller's own dictionary is changed. A non-object is replaced, then the format, consumer
    // key and credentials are written into it.
    if (!params.is_object())
        params = nlohmann::json::object();
    params["format"] = "json";
    params["oauth_consumer_key"] = appId_ ? nlohmann::json(*appId_) : nlohmann::json();
    // The token check is needed because a web session counts as valid without a token.
    if (isSessionValid() && accessToken_)
        params["access_token"] = *accessToken_;
    if (isOpenIdValid() && openId_)
        params["openid"] = *openId_;
    // Only the latest raw call is kept. The previous one is detached from its delegate, so its
    // answer no longer arrives.
    if (request_)
        request_->setDelegate({});
    request_ = ZodoruzRequest::getRequestWithParams(params, httpMethod, delegate, url);
    request_->connect();
    return request_;
}

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::requestWithParams(nlohmann::json& params,
    const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    // Needs a string "method"; it is removed from the caller's dictionary before the call.
    if (!params.is_object() || !params.contains("method") || !params["method"].is_string())
        return nullptr;
    const auto name = params["method"].get<std::string>();
    params.erase("method");
    return requestWithMethodName(name, params, "GET", delegate);
}

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::requestWithMethodName(const std::string& methodName,
    nlohmann::json& params, const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    return openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + methodName, params, httpMethod, delegate);
}

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::requestWithGraphPath(const std::string& graphPath,
    const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    auto params = nlohmann::json::object();
    return requestWithGraphPath(graphPath, params, "GET", delegate);
}

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::requestWithGraphPath(const std::string& graphPath, nlohmann::json& params,
    const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    return requestWithGraphPath(graphPath, params, "GET", delegate);
}

std::shared_ptr<ZodoruzRequest> ZodoruzOAuth::requestWithGraphPath(const std::string& graphPath, nlohmann::json& params,
    const std::string& httpMethod, const std::weak_ptr<ZodoruzRequestDelegate>& delegate)
{
    return openUrl(std::string(TCOSDKEndpoints::kOAuthRoot) + graphPath, params, httpMethod, delegate);
}

// --- Callbacks ---

void ZodoruzOAuth::zodoruzDidUpdate(ZodoruzOAuth&)
{
    const auto self = shared_from_this();
    // The authorise state returns to 0 before the delegate hears, so the delegate sees no login
    // under way.
    OpenApi::setZodoruzAuthorizeState(0);
    if (const auto delegate = delegate_.lock())
        delegate->zodoruzDidUpdate(*this);
    forgetIncrAuthLogics();
}

void ZodoruzOAuth::zodoruzFailedUpdate(int reason)
{
    const auto self = shared_from_this();
    if (const auto delegate = delegate_.lock())
        delegate->zodoruzFailedUpdate(reason);
    forgetIncrAuthLogics();
}

bool ZodoruzOAuth::zodoruzNeedPerformIncrAuth(const std::vector<std::string>& permissions)
{
    // An empty permission list, no delegate, or a delegate that does not answer incremental
    // authorisation all mean YES, without asking.
    if (permissions.empty())
        return true;
    auto delegate = delegate_.lock();
    if (!delegate || !delegate->answersIncrementalAuthorisation())
        return true;
    return delegate->zodoruzNeedPerformIncrAuth(*this, permissions);
}

bool ZodoruzOAuth::zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& permissions)
{
    return zodoruzNeedPerformIncrAuth(permissions);
}

bool ZodoruzOAuth::zodoruzNeedPerformReAuth(ZodoruzOAuth&)
{
    auto delegate = delegate_.lock();
    // The delegate decides only when it answers both the question and `zodoruzDidUpdate:`;
    // otherwise YES.
    if (!delegate || !delegate->respondsToSelector("zodoruzNeedPerformReAuth:")
        || !delegate->respondsToSelector("zodoruzDidUpdate:"))
        return true;
    return delegate->zodoruzNeedPerformReAuth(*this);
}

std::shared_ptr<ZodoruzIncrAuthLogic> ZodoruzOAuth::makeIncrAuthLogic(std::optional<std::string> reportAction)
{
    // Reported logics are pruned first, so the list holds only authorisations still waiting.
    forgetIncrAuthLogics();
    auto logic = ZodoruzIncrAuthLogic::initWithZodoruzOAuth(weak_from_this());
    logic->setReportAction(std::move(reportAction));
    incrAuthLogics_.push_back(logic);
    return logic;
}

void ZodoruzOAuth::forgetIncrAuthLogics()
{
    // Logics that have not reported stay, because the login registry holds them only weakly.
    std::erase_if(incrAuthLogics_, [](const auto& logic) { return logic->hasReported(); });
}

std::optional<std::string> ZodoruzOAuth::registeredAppId()
{
    const auto s = oauthState();
    // The lock guards against a creation in another thread.
    std::lock_guard lock(s->mutex);
    return s->registeredAppId;
}

void ZodoruzOAuth::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    // The observer is stored in the per-process state and shared by every facade of that process.
    oauthState()->calls.setObserver(std::move(observer));
}
