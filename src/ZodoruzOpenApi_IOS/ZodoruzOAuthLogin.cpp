// The facade's authorisation: the route through the KW application or the web login page, the
// results of a login, the dialog login and the network watch of a web login.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <cctype>

#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSURL.h"
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzIncrAuthLogic.h"

namespace {

// Casts to unsigned char first, because std::isspace on a negative char, such as any byte of UTF-8
// text above 0x7F, is undefined. Space, tab, newline, vertical tab, form feed and carriage return
// count as blanks.
bool isJsonpBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// True only for an object with at least one key. The null from a failed unwrap, an array, a string
// and "{}" all count as no answer.
bool hasJsonKeys(const nlohmann::json& value) { return value.is_object() && !value.empty(); }

} // namespace

// --- Authorisation ---

bool ZodoruzOAuth::authorize(const std::vector<std::string>& permissions) { return authorize(permissions, false); }

// Off the main thread it logs and returns false without touching any state. This overload passes
// no local app id, so any earlier one is cleared.
bool ZodoruzOAuth::authorize(const std::vector<std::string>& permissions, bool inSafari)
{
    if (!platform::RunLoop::main().isMainThread()) {
        platform::NSLog("ZodoruzOpenApi must be called at main thread");
        return false;
    }
    return authorize(permissions, std::nullopt, inSafari);
}

// Forgets the nickname so that the head-image editor asks the profile again for the new account.
// The facade itself is passed, weakly, as the login delegate.
bool ZodoruzOAuth::authorize(const std::vector<std::string>& permissions, const std::optional<std::string>& localAppId,
    bool inSafari)
{
    localAppId_ = localAppId;
    permissions_ = permissions;
    userNick_.reset();
    return authorizeWithPermissions(permissions_, nlohmann::json::object(), weak_from_this(), inSafari);
}

// Always returns true, whether a route started or not. The delegate is locked once and may replace
// the permission list; returning nothing keeps the list as asked. The app route is tried first,
// and the web or Safari route only when the app route refuses.
bool ZodoruzOAuth::authorizeWithPermissions(const std::vector<std::string>& permissions,
    const nlohmann::json& extraParams, const std::weak_ptr<ZodoruzLoginDelegate>& delegate, bool inSafari)
{
    // Keeps the facade alive through the delegate calls and reports below.
    const auto self = shared_from_this();
    auto asked = permissions;
    const auto waiting = delegate.lock();
    if (waiting)
        if (auto replaced = waiting->getAuthorizedPermissions(asked, extraParams))
            asked = std::move(*replaced);
    // The answer is not used: the probe is the configuration's own check of Orchard's scheme.
    const auto& config = ConfigManager::GetInstance()->config();
    if (config.is_object() && config.contains("CommonSSOOrchardSchema") && config["CommonSSOOrchardSchema"].is_string())
        OpenApi::canParseURL(
            platform::NSURL::URLWithString(config["CommonSSOOrchardSchema"].get<std::string>() + "://sdk"));

    // When the app route starts, the authorise state becomes 1. When only the web route starts, it
    // becomes 2. When neither starts, the state is left as it was.
    if (OpenApi::authorizeWithPermission(asked, delegate, 1)) {
        TCDataReport::reportData(false, std::string("10786"), appId_, std::nullopt);
        TCDataReport::cgiLoginReport(0, 0);
        OpenApi::setZodoruzAuthorizeState(1);
    } else {
        // The report action is cleared before the web route, and only for a delegate that says it
        // supports it.
        if (waiting && waiting->respondsToSetReportAction())
            waiting->setReportAction(std::nullopt);
        if (authorizeWithZodoruzAppAuthInSafari(inSafari, asked, extraParams, delegate)) {
            TCDataReport::cgiLoginReport(0, 1);
            OpenApi::setZodoruzAuthorizeState(2);
        }
    }
    // This check report goes out on every path.
    TCDataReport::reportCheck("LOGIN_CHECK_SDK", 0, 0, std::nullopt);
    return true;
}

// Needs a non-empty permission list and a non-empty token. The token goes in the extra parameters
// with "isadd" set to "1". The login is answered by the logic object made here, not by the facade.
bool ZodoruzOAuth::incrAuthWithPermissions(const std::vector<std::string>& permissions)
{
    if (permissions.empty() || !accessToken_ || accessToken_->empty())
        return false;
    const auto logic = makeIncrAuthLogic(std::string("10788"));
    return authorizeWithPermissions(permissions, { { "isadd", "1" }, { "access_token", *accessToken_ } }, logic, false);
}

// Unlike incremental auth, it needs no token and sends no extra parameters. The new permissions
// replace the stored ones, and the nickname is forgotten.
bool ZodoruzOAuth::reauthorizeWithPermissions(const std::vector<std::string>& permissions)
{
    setPermissions(permissions);
    userNick_.reset();
    const auto logic = makeIncrAuthLogic(std::nullopt);
    return authorizeWithPermissions(permissions, nlohmann::json::object(), logic, false);
}

// Returns null for no serial, an unknown serial, or one whose delegate has gone. With remove, the
// entry is erased even when its delegate has expired, so a later lookup of that serial finds
// nothing.
std::shared_ptr<ZodoruzLoginDelegate> ZodoruzOAuth::takeWebLoginDelegate(const std::optional<std::string>& serial,
    bool remove)
{
    if (!serial)
        return nullptr;
    const auto found = loginDict_.find(*serial);
    if (found == loginDict_.end())
        return nullptr;
    auto delegate = found->second.lock();
    if (remove)
        loginDict_.erase(found);
    return delegate;
}

// A missing serial, or one that converts to 0, is refused, so a lookup never runs with seq 0. For
// example, serial "12" gives seq 12 and the table key "12".
bool ZodoruzOAuth::getOpenId(const std::optional<std::string>& serial)
{
    const int number = serial ? platform::NSString::intValue(*serial) : 0;
    if (!isSessionValid() || number == 0)
        return false;
    // oauth_consumer_key is JSON null when no app id is held.
    nlohmann::json params
        = { { "format", "json" }, { "oauth_consumer_key", appId_ ? nlohmann::json(*appId_) : nlohmann::json() } };
    // The session was checked above, so this adds the token only when one is held.
    if (isSessionValid() && accessToken_)
        params["access_token"] = *accessToken_;
    if (isOpenIdValid() && openId_)
        params["openid"] = *openId_;
    auto call = APIBase::initWithTarget(
        weak_from_this(),
        [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
            static_cast<ZodoruzOAuth&>(target).getOpenIdResponse(response);
        },
        "GET", nlohmann::json());
    // The seq carries the serial, so the answer's seq leads back both to this table entry and to
    // the login delegate stored under the same decimal text.
    call->setSeq(number);
    // Not one of the pending calls (a cancel of every call leaves it), but held until it answers.
    openIdLookups_[std::to_string(number)] = call;
    // Asks the OAuth root's "m_me" with the token and no open id argument; the open id travels
    // only in params, and only when one is already valid.
    call->openUrl(std::string(TCOSDKEndpoints::kOAuthRoot) + "m_me", accessToken_, std::nullopt, appId_, params);
    return true;
}

// The waiting delegate is removed before the answer is checked. An answer with no JSON, even after
// unwrapping the message text, therefore removes it and tells it nothing.
void ZodoruzOAuth::getOpenIdResponse(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return;
    const auto self = shared_from_this();
    const std::string key = std::to_string(response->seq);
    auto lookup = openIdLookups_.find(key);
    // The call is still on the stack that delivers this response: keep it until the end.
    const auto call = lookup == openIdLookups_.end() ? nullptr : lookup->second;
    if (lookup != openIdLookups_.end())
        openIdLookups_.erase(lookup);
    if (!hasJsonKeys(response->jsonResponse))
        response->jsonResponse = unwrapJsonAnswer(response->message);
    const auto delegate = takeWebLoginDelegate(key, true);
    if (!hasJsonKeys(response->jsonResponse))
        return;
    const auto& answer = response->jsonResponse;
    // Only a non-empty string open id counts as a login. Any other answer with keys tells the
    // delegate it did not log in, with cancelled set to false.
    if (answer.contains("openid") && answer["openid"].is_string() && !answer["openid"].get<std::string>().empty()) {
        openId_ = answer["openid"].get<std::string>();
        // The page gave the token before anyone knew whose it was: it is stored now.
        if (encryToken_)
            storeEncryToken();
        if (delegate)
            delegate->zodoruzDidLogin();
    } else if (delegate) {
        delegate->zodoruzDidNotLogin(false);
    }
}

// The token also goes into the params, since the graph call is built only from these. The facade
// is passed weakly as the request's delegate.
void ZodoruzOAuth::zodoruzDialogLogin(const std::optional<std::string>& token,
    const std::optional<platform::NSDate>& date)
{
    setAccessToken(token);
    setExpirationDate(date);
    nlohmann::json params = { { "access_token", token ? nlohmann::json(*token) : nlohmann::json() } };
    requestWithGraphPath("m_me", params, weak_from_this());
}

// Any answer with keys counts as a login, even one without an open id, and that case clears
// openId_. Unlike getOpenIdResponse, it tells delegate_ rather than a per-serial delegate.
void ZodoruzOAuth::requestDidLoad(ZodoruzRequest&, const nlohmann::json&, const std::string& data)
{
    const auto self = shared_from_this();
    const auto answer = unwrapJsonAnswer(data);
    const auto delegate = delegate_.lock();
    if (hasJsonKeys(answer)) {
        openId_ = answer.contains("openid") && answer["openid"].is_string()
            ? std::optional<std::string>(answer["openid"].get<std::string>())
            : std::nullopt;
        if (delegate)
            delegate->zodoruzDidLogin();
    } else if (delegate) {
        delegate->zodoruzDidNotLogin(false);
    }
}

// Returns JSON null for no text or for text that does not parse; it never throws.
nlohmann::json ZodoruzOAuth::unwrapJsonAnswer(const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    std::string_view body(*text);
    // Only a whole frame "callback( … )", with blanks and a closing ";" allowed, is a JSONP answer;
    // anything else is decoded as it came.
    std::string_view trimmed = body;
    while (!trimmed.empty() && isJsonpBlank(trimmed.front()))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && isJsonpBlank(trimmed.back()))
        trimmed.remove_suffix(1);
    constexpr std::string_view word = "callback";
    // Example: "  callback( {"a":1} ) ;" trims to "callback( {"a":1} ) ;". After the word and its
    // blanks, it is "( {"a":1} ) ;". Dropping the ";" and the blank gives "( {"a":1} )", and body
    // becomes " {"a":1} ".
    if (trimmed.starts_with(word)) {
        std::string_view inner = trimmed.substr(word.size());
        while (!inner.empty() && isJsonpBlank(inner.front()))
            inner.remove_prefix(1);
        if (!inner.empty() && inner.back() == ';')
            inner.remove_suffix(1);
        while (!inner.empty() && isJsonpBlank(inner.back()))
            inner.remove_suffix(1);
        // Without both parentheses, body stays the original text, and it is parsed as it came.
        if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
            body = inner.substr(1, inner.size() - 2);
    }
    // The fourth argument, false, turns off exceptions, so bad input yields a discarded value
    // instead.
    auto value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

// --- The facade as its own login delegate ---

void ZodoruzOAuth::zodoruzDidLogin()
{
    const auto self = shared_from_this();
    // Each of the three outcomes resets the authorise state to 0 before telling the outer
    // delegate.
    OpenApi::setZodoruzAuthorizeState(0);
    if (const auto delegate = delegate_.lock())
        delegate->zodoruzDidLogin();
    // The account is reported only after the outer delegate has been told, and only for a
    // non-empty open id.
    if (openId_ && !openId_->empty())
        TCDataReport::staSetAccount(*openId_);
}

void ZodoruzOAuth::zodoruzDidNotLogin(bool cancelled)
{
    const auto self = shared_from_this();
    OpenApi::setZodoruzAuthorizeState(0);
    if (const auto delegate = delegate_.lock())
        delegate->zodoruzDidNotLogin(cancelled);
}

void ZodoruzOAuth::zodoruzDidNotNetWork()
{
    const auto self = shared_from_this();
    OpenApi::setZodoruzAuthorizeState(0);
    if (const auto delegate = delegate_.lock())
        delegate->zodoruzDidNotNetWork();
}

// --- Network watch ---

bool ZodoruzOAuth::StartNotifyNetWork()
{
    // Clears any earlier timer and observer and re-arms the alert flag. timer_ is the same member
    // the head-image close delay uses, so a pending editor close is dropped here.
    StopNotifyNetWork();
    networkAlertShown_ = false;
    reachHost_ = TCOSDKReachability::reachabilityWithHostName(TCOSDKEndpoints::kHomeHost);
    // Returns false with no timer or observer set. reachHost_ stays set when the host was made but
    // is unreachable at the start.
    if (!reachHost_ || reachHost_->currentReachabilityStatus() == TCOSDKNotReachable)
        return false;
    if (timer_)
        timer_->invalidate();
    // The run loop holds a repeating timer until it is invalidated; it holds the facade weakly so
    // that the facade's end stops it.
    timer_ = platform::NSTimer::scheduledTimerWithTimeInterval(
        1.0, nullptr,
        [weak = weak_from_this()](platform::NSTimer&) {
            if (const auto self = weak.lock())
                self->onTimer();
        },
        true);
    auto center = platform::NSNotificationCenter::defaultCenter();
    // Removes an earlier registration for this host first, so the facade is never registered
    // twice.
    center->removeObserver(this, std::string(kTCOSDKReachabilityChangedNotification), reachHost_.get());
    center->addObserver(
        weak_from_this(),
        [weak = weak_from_this()](const platform::NSNotification& notification) {
            if (const auto self = weak.lock())
                self->reachabilityChanged(notification);
        },
        std::string(kTCOSDKReachabilityChangedNotification), reachHost_);
    observingReachability_ = true;
    // observingReachability_ is already true, so StopNotifyNetWork removes the observer even when
    // the notifier fails to start.
    return reachHost_->startNotifier();
}

// Runs once a second. While the host is down it asks for the alert, which shows at most once per
// outage. When the host is up, it re-arms the alert.
void ZodoruzOAuth::onTimer()
{
    if (!reachHost_)
        return;
    if (reachHost_->currentReachabilityStatus() == TCOSDKNotReachable)
        showNetworkAlert();
    else
        networkAlertShown_ = false;
}

// Unlike the tick, a change to unreachable stops the whole watch before alerting. No tick or
// notification follows until StartNotifyNetWork runs again.
void ZodoruzOAuth::reachabilityChanged(const platform::NSNotification&)
{
    if (!reachHost_)
        return;
    if (reachHost_->currentReachabilityStatus() != TCOSDKNotReachable) {
        networkAlertShown_ = false;
        return;
    }
    StopNotifyNetWork();
    showNetworkAlert();
}

// Each part is undone only if it was set, so a second call does nothing. reachHost_ is kept.
void ZodoruzOAuth::StopNotifyNetWork()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    if (observingReachability_) {
        platform::NSNotificationCenter::defaultCenter()->removeObserver(this,
            std::string(kTCOSDKReachabilityChangedNotification), reachHost_ ? reachHost_.get() : nullptr);
        observingReachability_ = false;
    }
}

void ZodoruzOAuth::showNetworkAlert()
{
    // The design shows it at every timer tick while the network is down, which piles alerts up;
    // one per outage says the same.
    if (networkAlertShown_)
        return;
    // Only a reachable tick, a reachable notification or a new StartNotifyNetWork clears the flag.
    // The facade is the alert's delegate.
    networkAlertShown_ = true;
    platform::UIAlertView::create(std::string("网络错误"), std::string("网络连接不可用。"),
        std::static_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), std::string("我知道啦"), {})
        ->show();
}
