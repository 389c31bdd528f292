/*
 * Builds the open platform's authorize-page address and sends it either to the kit's own web
 * window or to an outside browser. Both paths merge default fields, SDK info, caller extras and
 * the permission scope in `pageParameters`, then add their own redirect address. The browser path
 * also records a random key under the login's serial number in `loginDict_`. An app id must be set
 * first, through `setAuthorData`, `initWithAppId` or `openWithAppId`, and the browser path also
 * needs `serial_`. `cleanUp` resets only the token fields, while `clearData` also drops the
 * permissions, redirect, error address and newer delegate.
 */
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

constexpr char kAuthorizePage[] = "m_authorize";

std::string afterScheme(const std::string& address)
{
    const auto found = address.find("://");
    return found == std::string::npos ? address : address.substr(found + 3);
}

// Whole milliseconds since the epoch, truncated by the cast: 1.5 s gives "1500".
std::string nowMillisecondsText()
{
    return std::to_string(static_cast<unsigned long long>(platform::NSDate::date().timeIntervalSince1970() * 1000));
}

// False when the text does not parse as a URL; otherwise the application's own answer.
bool openAddress(const std::string& address)
{
    const auto url = platform::NSURL::URLWithString(address);
    return url && platform::UIApplication::sharedApplication()->openURL(url);
}

bool canOpenAddress(const std::string& address)
{
    const auto url = platform::NSURL::URLWithString(address);
    return url && platform::UIApplication::sharedApplication()->canOpenURL(url);
}

} // namespace

// The kit must live in a shared_ptr, because `self()` relies on `shared_from_this`. It is its own
// web delegate, held weakly, so this link does not keep it alive.
std::shared_ptr<TCLoginViewKit> TCLoginViewKit::init()
{
    std::shared_ptr<TCLoginViewKit> kit(new TCLoginViewKit());
    kit->setDelegate(std::weak_ptr<ZDWebViewKitDelegate>(kit));
    return kit;
}

std::shared_ptr<TCLoginViewKit> TCLoginViewKit::initWithAppId(std::optional<std::string> appId,
    std::optional<std::string> redirectURI, std::vector<std::string> permissions,
    std::weak_ptr<TCLoginViewDelegate> loginDelegate)
{
    auto kit = init();
    kit->setAuthorData(std::move(appId), std::move(redirectURI), std::move(permissions));
    kit->loginDelegate_ = std::move(loginDelegate);
    return kit;
}

TCLoginViewKit::~TCLoginViewKit() { clearData(); }

void TCLoginViewKit::setAuthorData(std::optional<std::string> appId, std::optional<std::string> redirectURI,
    std::vector<std::string> permissions)
{
    appId_ = std::move(appId);
    redirectURI_ = std::move(redirectURI);
    permissions_ = std::move(permissions);
}

// Leaves `appId_`, `loginDelegate_` and `loginDict_` as they are.
void TCLoginViewKit::clearData()
{
    cleanUp();
    errorUrl_.reset();
    newloginDelegate_.reset();
    permissions_.clear();
    redirectURI_.reset();
}

void TCLoginViewKit::cleanUp()
{
    accessToken_.reset();
    openId_.reset();
    expirationDate_.reset();
}

bool TCLoginViewKit::openWithAppId(std::optional<std::string> appId, std::optional<std::string> redirectURI,
    std::vector<std::string> permissions, std::weak_ptr<TCLoginViewDelegate> loginDelegate)
{
    setAuthorData(std::move(appId), std::move(redirectURI), std::move(permissions));
    loginDelegate_ = std::move(loginDelegate);
    return open();
}

bool TCLoginViewKit::open() { return openWithExtraParams(nlohmann::json::object()); }

bool TCLoginViewKit::openWithSafari() { return openWithSafariAndExtraParams(nlohmann::json::object()); }

std::string TCLoginViewKit::redirectHost() const
{
    const std::string redirect = redirectURI_ ? *redirectURI_ : std::string("http://") + TCOSDKEndpoints::kHomeHost;
    return afterScheme(redirect);
}

std::string TCLoginViewKit::getOwnBaseUrl() const
{
    return "zodoruz" + appId_.value_or("") + "://" + redirectURI_.value_or("");
}

// Later sources overwrite earlier ones: defaults, then SDK info, then extras, then the scope.
// Permissions {"a","b"} give scope "a,b". With no permissions, any "scope" in the extras stays.
nlohmann::json TCLoginViewKit::pageParameters(const nlohmann::json& extraParams) const
{
    nlohmann::json params = { { "response_type", "token" }, { "client_id", appId_.value_or("") },
        { "display", "mobile" }, { "state", "test" }, { "switch", "1" } };
    const auto info = TcApiTool::SDKInfo();
    for (const auto& [key, value] : info.items())
        params[key] = value;
    if (extraParams.is_object()) {
        for (const auto& [key, value] : extraParams.items())
            params[key] = value;
    }
    if (!permissions_.empty()) {
        std::string scope;
        for (const auto& permission : permissions_)
            scope += (scope.empty() ? "" : ",") + permission;
        params["scope"] = scope;
    }
    return params;
}

// Each value is percent-decoded and then re-encoded, so a value that is already escaped is not
// escaped twice. If decoding fails, the raw text is encoded. A non-string such as 1 is written as
// "1". Keys go in unencoded, in the object's sorted key order. An empty object returns `base` with
// no "?".
std::string TCLoginViewKit::generateUrlString(const std::string& base, const nlohmann::json& params)
{
    if (!params.is_object() || params.empty())
        return base;
    std::string query;
    for (const auto& [key, value] : params.items()) {
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        const auto unescaped = platform::NSString::stringByRemovingPercentEncoding(text);
        query += (query.empty() ? "" : "&") + key + "=" + URLExtend::stringByEncodeUrl(unescaped.value_or(text));
    }
    return base + "?" + query;
}

// Marks the login as a web-window one before checking the app id. Without an app id it also clears
// any pending browser-error flag.
bool TCLoginViewKit::openWithExtraParams(const nlohmann::json& extraParams)
{
    isUseSafari_ = false;
    if (!appId_) {
        isBrowserError_ = false;
        return false;
    }
    auto params = pageParameters(extraParams);
    params["redirect_uri"] = "auth://" + redirectHost();
    if (extraParams.is_object() && extraParams.contains("redirect_uri"))
        params["redirect_uri"] = extraParams["redirect_uri"];
    if (isBrowserError_)
        params["browser_error"] = "1";
    const auto address = generateUrlString(std::string(TCOSDKEndpoints::kOAuthRoot) + kAuthorizePage, params);
    // The delegate argument is irrelevant here, because the override below always substitutes the
    // kit itself.
    loadReqURL(address, std::string(), std::weak_ptr<ZDWebViewKitDelegate>(self()));
    // The "browser_error" field goes out once, then the flag is cleared.
    isBrowserError_ = false;
    return true;
}

bool TCLoginViewKit::openWithSafariAndExtraParams(const nlohmann::json& extraParams)
{
    if (!appId_)
        return false;
    const std::string tokenKey = TcApiTool::random16Str();
    if (!serial_)
        return false;
    // Keyed by serial number, so a second browser login with the same serial replaces the first
    // one's key.
    loginDict_[*serial_] = BrowserLogin { tokenKey, newloginDelegate_ };

    auto params = pageParameters(extraParams);
    params["browser"] = "1";
    params["b_time"] = nowMillisecondsText();
    params["token_key"] = tokenKey;
    params["serial"] = *serial_;
    if (extraParams.is_object()) {
        for (const char* key : { "browser", "b_time", "token_key", "serial" })
            if (extraParams.contains(key))
                params[key] = extraParams[key];
    }
    // Set after the extras are merged, so the return always comes to the application's own scheme.
    params["redirect_uri"] = "zodoruz" + appId_.value_or("") + "://" + redirectHost();

    // The browser can only return when the application registers the "zodoruz<appId>" scheme.
    if (!TcApiTool::isRegistSchemeInfoPlistFile("zodoruz" + *appId_)
        || !platform::UIDevice::currentDevice().isMultitaskingSupported())
        return false;
    // Serialized with `ZodoruzRequest::serializeURL`, not with `generateUrlString`.
    const auto address
        = ZodoruzRequest::serializeURL(std::string(TCOSDKEndpoints::kOAuthRoot) + kAuthorizePage, params);

    // One browser per login: the older KW browser only when the newer one did not take it, so
    // that a phone with both does not show the page twice.
    isUseSafari_ = false;
    if (canOpenAddress("mkwbrowser://"))
        isUseSafari_ = openAddress("mkwbrowser://url=" + address);
    if (!isUseSafari_ && canOpenAddress("mtbbrowser://")
        && platform::UIDevice::currentDevice().systemVersionIsAtLeast(6))
        isUseSafari_ = openAddress("mtbbrowser://url=" + address);
    // The last resort hands the plain page address to whatever handler the system has for it.
    if (!isUseSafari_ && canOpenAddress(address))
        isUseSafari_ = openAddress(address);
    return isUseSafari_;
}

bool TCLoginViewKit::loadReqURL(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> /*delegate*/)
{
    return ZDWebViewKit::loadReqURL(std::move(url), std::move(webTitle), std::weak_ptr<ZDWebViewKitDelegate>(self()));
}

// Clears the previous token, expiry and open id before every load, so old values do not outlive a
// new login.
bool TCLoginViewKit::openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
    std::weak_ptr<ZDWebViewKitDelegate> /*delegate*/)
{
    cleanUp();
    return ZDWebViewKit::openWithUrl(std::move(url), std::move(webTitle), std::weak_ptr<ZDWebViewKitDelegate>(self()));
}

bool TCLoginViewKit::canHandleOpenURL(const std::string& url) const
{
    const std::string callback = "zodoruz" + appId_.value_or("") + "://" + TCOSDKEndpoints::kCallbackHost;
    // Accepts either the callback host or the application's own base address, both under the
    // "zodoruz<appId>" scheme.
    return platform::NSString::hasPrefix(url, callback) || platform::NSString::hasPrefix(url, getOwnBaseUrl());
}

// "a=1&b=%20x" gives {"a":"1","b":" x"}. In "a=1=2" only the text between the first and second "="
// is kept, giving "1". A later duplicate key wins, and a value that fails to decode becomes "". A
// part with no "=" is skipped but still counts, so "x" yields an empty object; "" or "&" yields
// nothing.
std::optional<nlohmann::json> TCLoginViewKit::parseURLParams(const std::string& query)
{
    nlohmann::json params = nlohmann::json::object();
    std::size_t start = 0;
    bool anyPart = false;
    // Using "<=" lets the empty part after a trailing "&" be visited before the loop breaks.
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        const auto part = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!part.empty())
            anyPart = true;
        const auto equals = part.find('=');
        if (equals != std::string::npos) {
            const auto value = part.substr(equals + 1, part.find('=', equals + 1) - equals - 1);
            params[part.substr(0, equals)] = platform::NSString::stringByRemovingPercentEncoding(value).value_or("");
        }
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
    if (!anyPart)
        return std::nullopt;
    return params;
}

bool TCLoginViewKit::isPlainCallbackName(const std::string& name)
{
    // Casting to unsigned char keeps `isalnum` defined for bytes above 127. Those bytes then fail
    // the test.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$' || c == '.';
    });
}

void TCLoginViewKit::doJsFun(const std::optional<std::string>& script)
{
    if (script && webViewController() && webViewController()->webview())
        webViewController()->webview()->stringByEvaluatingJavaScriptFromString(*script);
    // The window closes even when there is no script or no web view.
    doClose();
}

std::optional<ZDWebViewKit::BridgeOperation> TCLoginViewKit::bridgeOperation(const std::string& selector) const
{
    if (selector == "doJsFun:") {
        // A bridge call with no arguments passes nothing, so the window only closes. Every other
        // selector goes to the base kit.
        return BridgeOperation { 1, [](ZDWebViewKit& kit, const std::vector<std::optional<std::string>>& arguments) {
                                    static_cast<TCLoginViewKit&>(kit).doJsFun(
                                        arguments.empty() ? std::nullopt : arguments[0]);
                                } };
    }
    return ZDWebViewKit::bridgeOperation(selector);
}
