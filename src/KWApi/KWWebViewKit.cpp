/*
 * Runs the KW share in two ways. The SDK web share fills a parameter dictionary from the message
 * and opens the share page in the in-app web view kit. The browser share hands the page address to
 * a KW browser or to the system. While the in-app page runs, each navigation passes
 * `webViewKitShouldStartLoadWithRequest`. It spots the application's return address, closes the
 * window and reopens that address through the application, and routes `openjsbridge` calls to
 * upload, config and result handlers. The per-share state `isComplete_`, `ret_` and `isClosed_` is
 * reset at each open. It allows one answer per share and builds the return address when the window
 * ends with an error.
 */
#include "src/KWApi/KWWebViewKit.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSURLRequest.h"
#include "platform/phone/UIApplication.h"
#include "src/KWApi/KWApiDatastore.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiObject.h"
#include "src/KWApi/KWApiURLObject.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/OAURLEncodingAdditions.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"

namespace {

// Return codes of the open calls, as used below: opened; no way to open or unsupported object;
// title or target missing; no registered app id.
constexpr int kOpened = 0;
constexpr int kUnavailable = 1;
constexpr int kContentInvalid = 5;
constexpr int kFailed = -1;

// Compared after lowercasing the request's scheme; such navigations are handled here and never
// loaded.
constexpr char kBridgeScheme[] = "openjsbridge";
// The title of the share window passed to the web view kit.
constexpr char kShareTitle[] = "分享";

// A return address past this length is not read: its result is an unknown
// error.
constexpr std::size_t kMaxReturnAddressBytes = 64 * 1024;

std::string lowerCase(std::string text)
{
    // Lowercases byte by byte.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A text longer than `longest` UTF-16 units keeps its first `keep`, less one
// when the cut would leave the first half of a surrogate pair alone: a
// character is dropped whole, never split.
std::string truncated(const std::string& text, std::size_t longest, std::size_t keep)
{
    // Lengths are counted in UTF-16 units. Example with 40 and 39: a 40-unit title is kept whole,
    // while a 41-unit title keeps 39 units, or 38 when unit 39 opens a surrogate pair.
    const std::u16string units = platform::NSString::utf16(text);
    if (units.size() <= longest)
        return text;
    std::size_t cut = std::min(keep, units.size());
    if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF)
        --cut;
    return platform::NSString::stringWithCharacters(std::u16string_view(units).substr(0, cut));
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text)
{
    // An empty text counts as none.
    return text && !text->empty() ? text : std::nullopt;
}

std::optional<std::string> registeredAppId() { return nonEmpty(KWApiDatastore::instance()->appId()); }

// A fixed prefix followed by the app id. Both the return-address check and the Info.plist check
// use it.
std::string callbackScheme(const std::string& appId) { return "zodoruz" + appId; }

// The application's return address: parsed, not searched for in the text. Its
// scheme is "zodoruz" plus the registered id or the registered scheme (in any
// case), its host the callback host; an address that merely contains those
// pieces (another application's id, another host with the id in its path) is
// not one.
bool isReturnAddress(const platform::NSURL& url)
{
    // The host is compared lowercased, so a mixed-case host on the right scheme still counts.
    if (lowerCase(url.host().value_or("")) != TCOSDKEndpoints::kCallbackHost)
        return false;
    const std::string scheme = lowerCase(url.scheme().value_or(""));
    if (scheme.empty())
        return false;
    // Example: registered id "123" makes the prefix plus "123" the scheme, matched in any case.
    if (const auto appId = registeredAppId(); appId && scheme == lowerCase(callbackScheme(*appId)))
        return true;
    // Otherwise the separately registered scheme is the only other one accepted.
    const auto registered = nonEmpty(KWApiDatastore::instance()->scheme());
    return registered && scheme == lowerCase(*registered);
}

std::string textOf(const nlohmann::json& params, const char* key)
{
    // A value that is not a string reads as empty text, the same as a missing key.
    const auto found = params.find(key);
    return found != params.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The `ret` of a page's response, when it is an integer (a number, or a text of
// one).
std::optional<long long> integerRet(const nlohmann::json& response)
{
    if (!response.is_object() || !response.contains("ret"))
        return std::nullopt;
    const auto& ret = response["ret"];
    if (ret.is_number_integer())
        return ret.get<long long>();
    if (ret.is_string()) {
        const std::string text = ret.get<std::string>();
        // A text counts when, after an optional leading minus, it has at least one character, all
        // digits, with 19 characters at most counting the minus. Example: "-42" gives -42, while
        // "-", "+7" and "4a" give nothing.
        const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
        if (text.size() > start && text.size() <= 19
            && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                [](unsigned char c) { return std::isdigit(c); }))
            return std::stoll(text);
    }
    return std::nullopt;
}

// What a return address says. One reading serves both the application's open-URL side and the
// share window's interception, so that the two never disagree on what is a return.
struct ReturnReading {
    // The action is "shareToKW" or "share" (an address too long to read counts as one, with an
    // unknown result).
    bool isShare = false;
    std::string result;
    // With "complete": the response's integer `ret` and its text `msg`.
    std::optional<long long> ret;
    std::optional<std::string> msg;
};

// Nothing when the address is not the application's return address.
std::optional<ReturnReading> readReturnAddress(const platform::NSURL& url)
{
    if (!isReturnAddress(url))
        return std::nullopt;
    ReturnReading reading;
    const std::string text = url.absoluteString();
    // A too-long address still counts as a share, with an empty result. Callers read that as
    // neither cancel nor complete, which means an unknown error.
    if (text.size() > kMaxReturnAddressBytes) {
        reading.isShare = true;
        return reading;
    }
    // The parameters are read from after either '?' or '#'. `resultAddress` puts them after '#'.
    const auto params = URLExtend::dictionaryByParseUrlFromSeparator(text, "?#");
    const std::string action = textOf(params, "action");
    reading.isShare = action == "shareToKW" || action == "share";
    reading.result = textOf(params, "result");
    // `ret` and `msg` are read only for "complete" and only when `response` parses as JSON. A
    // `msg` that is not a string is left out.
    if (reading.result == "complete") {
        auto response = nlohmann::json::parse(textOf(params, "response"), nullptr, false);
        if (!response.is_discarded()) {
            reading.ret = integerRet(response);
            if (response.is_object() && response.contains("msg") && response["msg"].is_string())
                reading.msg = response["msg"].get<std::string>();
        }
    }
    return reading;
}

// The JSON text of a value as a script argument: U+2028 and U+2029 end a line
// in a script.
std::string scriptJSON(const nlohmann::json& value)
{
    // The replace handler stops invalid UTF-8 in a value from throwing; the bad bytes become
    // replacement characters.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (const auto& [from, to] :
        { std::pair { "\xE2\x80\xA8", "\\u2028" }, std::pair { "\xE2\x80\xA9", "\\u2029" } }) {
        // Each 3-byte separator becomes a 6-character escape, and the search resumes just past it,
        // so it never finds a match inside what it inserted.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 6))
            text.replace(at, 3, to);
    }
    return text;
}

} // namespace

std::shared_ptr<KWWebViewKit> KWWebViewKit::instance()
{
    return platform::ApplicationContext::current()->shared<KWWebViewKit>([] {
        // Made once per application context. Its web view kit starts without an address and is
        // given one at each `openSDKWebKWShare`.
        std::shared_ptr<KWWebViewKit> kit(new KWWebViewKit());
        kit->webViewKit_ = ZDWebViewKit::initWithUrl(std::nullopt, std::nullopt, {});
        return kit;
    });
}

KWWebViewKit::~KWWebViewKit()
{
    // The timer is invalidated so it cannot fire into an object that no longer exists.
    if (timer_)
        timer_->invalidate();
    // The upload holds this object weakly: once it is gone the upload reaches nobody, and the
    // kit's own weak reference to it expires with it.
}

int KWWebViewKit::openSDKWebKWShare(const std::shared_ptr<KWApiMessage>& message)
{
    // Reset runs before any check, so a share that fails to open carries no result over from the
    // one before.
    reset();
    nlohmann::json param = nlohmann::json::object();
    if (const int code = setSDKWebShareParam(message, param); code != kOpened)
        return code;
    // The orchard message type opens the orchard page; any other type opens the friend page.
    const auto address = message->type() == KWApiMessageTypeSendMessageToKWOrchard ? webShareToOrchard(message, param)
                                                                                   : webShareToFriend(message, param);
    // `setSDKWebShareParam` returns opened only when a registered id exists, so the dereference
    // has a value. The callback scheme must also be registered, or the return address could not
    // reach the application.
    if (!address || !TcApiTool::isRegistSchemeInfoPlistFile(callbackScheme(*registeredAppId())))
        return kUnavailable;
    // The picture is staged before the page opens, so the page's `uploadImage` call finds it
    // already set.
    setUploadImageData(message);
    webViewKit_->openWithUrl(*address, std::string(kShareTitle), weak_from_this());
    return kOpened;
}

int KWWebViewKit::openWebKWShare(const std::shared_ptr<KWApiMessage>& message)
{
    reset();
    nlohmann::json param = nlohmann::json::object();
    if (const int code = setShareParam(message, param); code != kOpened)
        return code;
    const auto address = message->type() == KWApiMessageTypeSendMessageToKWOrchard ? shareToOrchard(message, param)
                                                                                   : shareToFriend(message, param);
    // The browser share also needs multitasking, since the answer comes back through another
    // application.
    if (!address || !TcApiTool::isRegistSchemeInfoPlistFile(callbackScheme(*registeredAppId()))
        || !platform::UIDevice::currentDevice().isMultitaskingSupported())
        return kUnavailable;
    // One browser at most: the old edition only when the new one is not there.
    std::string opened;
    // Tried in order: the new browser, then the old one on system 6 or later, then the plain
    // address. The first that fits is the only one used.
    if (isNewKWBrowserInstall())
        opened = "mkwbrowser://url=" + *address;
    else if (isOldKWBrowserInstall() && TcApiTool::systemVersion() >= 6)
        opened = "mtbbrowser://url=" + *address;
    else if (KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString(*address)))
        opened = *address;
    else
        return kUnavailable;
    const auto url = platform::NSURL::URLWithString(opened);
    // Opened only when the system accepts the address; a refused open reports unavailable.
    return url && platform::UIApplication::sharedApplication()->openURL(url) ? kOpened : kUnavailable;
}

int KWWebViewKit::setSDKWebShareParam(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param)
{
    const auto& object = message ? message->object() : nullptr;
    const auto news = std::dynamic_pointer_cast<KWApiNewsObject>(object);
    const auto image = std::dynamic_pointer_cast<KWApiImageObject>(object);
    // Only news and image objects take the web share. A news object must also have a target
    // address, while an image object has none.
    if (!news && !image)
        return kUnavailable;
    std::optional<std::string> target;
    if (news) {
        target = news->url() ? nonEmpty(news->url()->absoluteString()) : std::nullopt;
        if (!target)
            return kContentInvalid;
    }
    // This check follows the content checks, so a news object without an address gives
    // content-invalid even when no id is registered.
    const auto appId = registeredAppId();
    if (!appId)
        return kFailed;
    const auto title = nonEmpty(object->title());
    if (!title)
        return kContentInvalid;

    nlohmann::json filled = nlohmann::json::object();
    filled["title"] = truncated(*title, 40, 39);
    if (const auto& summary = object->description())
        filled["summary"] = truncated(*summary, 200, 199);
    if (target)
        filled["targeturl"] = *target;
    // An image object stays "1". A news object with picture data and no preview address gives "2";
    // any other news gives "3".
    std::string shareType = "1";
    if (news) {
        const auto preview
            = news->previewImageURL() ? nonEmpty(news->previewImageURL()->absoluteString()) : std::nullopt;
        if (preview)
            filled["imageUrl"] = *preview;
        shareType = news->previewImageData() && !preview ? "2" : "3";
    }
    filled["shareType"] = shareType;
    // Only types "1" and "2" send the picture from the device. Each such share takes a new upload
    // id, matching what `setUploadImageData` stages.
    if (shareType == "2" || shareType == "1")
        filled["uploadid"] = std::to_string(KWOpenUpload::instance()->getUploadID());
    filled["appId"] = *appId;
    filled["nobar"] = "1";
    filled["wifi"] = TCOSDKReachability::networkStatus() == TCOSDKReachableViaWiFi ? "1" : "0";
    const auto info = TcApiTool::SDKInfo();
    // The SDK info keys overwrite the same keys set above. The openid, access token and site
    // written after them overwrite the SDK info.
    for (const auto& [key, value] : info.items())
        filled[key] = value;
    const auto store = KWApiDatastore::instance();
    filled["openid"] = store->openId().value_or("");
    filled["access_token"] = store->webviewToken().value_or("");
    if (const auto site = nonEmpty(store->appName()))
        filled["site"] = *site;
    // The filled keys overwrite any same-named keys the caller already put in `param`.
    param.update(filled);
    return kOpened;
}

int KWWebViewKit::setShareParam(const std::shared_ptr<KWApiMessage>& message, nlohmann::json& param)
{
    const auto& object = message ? message->object() : nullptr;
    const auto link = std::dynamic_pointer_cast<KWApiURLObject>(object);
    // Only link objects take the browser share. Its dictionary carries no share type, upload id or
    // user tokens.
    if (!link)
        return kUnavailable;
    const auto title = nonEmpty(object->title());
    if (!title)
        return kContentInvalid;
    const auto target = link->url() ? nonEmpty(link->url()->absoluteString()) : std::nullopt;
    if (!target)
        return kContentInvalid;
    const auto appId = registeredAppId();
    if (!appId)
        return kFailed;

    nlohmann::json filled = nlohmann::json::object();
    filled["title"] = truncated(*title, 40, 39);
    if (const auto& summary = object->description())
        filled["summary"] = truncated(*summary, 200, 199);
    filled["targeturl"] = *target;
    if (const auto preview
        = link->previewImageURL() ? nonEmpty(link->previewImageURL()->absoluteString()) : std::nullopt)
        filled["imageUrl"] = *preview;
    filled["appId"] = *appId;
    const auto info = TcApiTool::SDKInfo();
    for (const auto& [key, value] : info.items())
        filled[key] = value;
    if (const auto site = nonEmpty(KWApiDatastore::instance()->appName()))
        filled["site"] = *site;
    param.update(filled);
    return kOpened;
}

std::optional<std::string> KWWebViewKit::pageAddress(const char* path, bool openApiHost,
    const nlohmann::json& param) const
{
    // Plain http. The flag picks the open API host, used by the browser share, or the orchard
    // host, used by the web share.
    const std::string base
        = std::string("http://") + (openApiHost ? TCOSDKEndpoints::kOpenApiHost : TCOSDKEndpoints::kOrchardHost) + path;
    return TcApiTool::GetURLWithParam(base, param);
}

// The web-share and browser-share pairs set the same page fields and differ only in host and path.
std::optional<std::string> KWWebViewKit::webShareToOrchard(const std::shared_ptr<KWApiMessage>&, nlohmann::json& param)
{
    param["page"] = "orshare.html";
    param["loginpage"] = "loginindex.html";
    param["logintype"] = "orchard";
    return pageAddress("/open/connect/widget/mobile/sdk_orshare/index.htm", false, param);
}

std::optional<std::string> KWWebViewKit::webShareToFriend(const std::shared_ptr<KWApiMessage>&, nlohmann::json& param)
{
    param["page"] = "shareindex.html";
    param["style"] = "9";
    return pageAddress("/open/connect/widget/mobile/kwshare/index.html", false, param);
}

std::optional<std::string> KWWebViewKit::shareToOrchard(const std::shared_ptr<KWApiMessage>&, nlohmann::json& param)
{
    param["page"] = "orshare.html";
    param["loginpage"] = "loginindex.html";
    param["logintype"] = "orchard";
    return pageAddress("/api/check2", true, param);
}

std::optional<std::string> KWWebViewKit::shareToFriend(const std::shared_ptr<KWApiMessage>&, nlohmann::json& param)
{
    param["page"] = "shareindex.html";
    param["style"] = "9";
    return pageAddress("/api/check", true, param);
}

void KWWebViewKit::setUploadImageData(const std::shared_ptr<KWApiMessage>& message)
{
    const auto upload = KWOpenUpload::instance();
    const auto& object = message ? message->object() : nullptr;
    // A news object stages its picture only when it has no preview address, the case
    // `setSDKWebShareParam` marks as type "2". An empty address counts as none.
    if (const auto news = std::dynamic_pointer_cast<KWApiNewsObject>(object)) {
        const bool hasAddress = news->previewImageURL() && !news->previewImageURL()->absoluteString().empty();
        if (!hasAddress && news->previewImageData())
            upload->setUploadImageData(news->previewImageData());
    } else if (isExactly<KWApiImageObject>(object.get())) {
        upload->setUploadImageData(std::static_pointer_cast<KWApiImageObject>(object)->data());
    }
    // The app id is set at every share, picture or not.
    upload->setAppId(KWApiDatastore::instance()->appId());
}

void KWWebViewKit::reset()
{
    isComplete_ = false;
    ret_ = 0;
    isClosed_ = 0;
}

bool KWWebViewKit::canHanleOpenUrlFromSafari(const std::shared_ptr<platform::NSURL>& url)
{
    // Accepts any return address, whatever its action.
    return url && isReturnAddress(*url);
}

std::shared_ptr<KWApiMessage> KWWebViewKit::messageWithSafariUrl(const std::shared_ptr<platform::NSURL>& url)
{
    const auto reading = url ? readReturnAddress(*url) : std::nullopt;
    // Addresses that are not returns, or not share returns, give no message.
    if (!reading || !reading->isShare)
        return nullptr;
    auto result = KWApiResultObject::create();
    const auto answer = [&result](std::string error, std::optional<std::string> description) {
        result->setError(std::move(error));
        result->setErrorDescription(std::move(description));
        return KWApiMessage::messageWithObject(result, KWApiMessageTypeResponseFromKW);
    };
    // Cancel gives "-4". Complete with an integer `ret` gives that number and the page's `msg`.
    // Everything else gives "-5", including a too-long address and a complete without an integer
    // ret. Example: `response={"ret":"3"}` gives error "3".
    if (reading->result == "cancel")
        return answer("-4", "the user give up the current operation");
    if (reading->result == "complete" && reading->ret)
        return answer(std::to_string(*reading->ret), reading->msg);
    return answer("-5", "unknown error");
}

std::optional<nlohmann::json> KWWebViewKit::JSONValue(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

nlohmann::json KWWebViewKit::dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator)
{
    return URLExtend::dictionaryByParseUrlFromSeparator(text, separator);
}

nlohmann::json KWWebViewKit::parseJSURLParamter(const std::shared_ptr<platform::NSURL>& url) const
{
    nlohmann::json params = nlohmann::json::object();
    // Only the query is read; a fragment is ignored.
    const std::string query = url ? url->query().value_or("") : std::string();
    std::size_t start = 0;
    while (start < query.size()) {
        const auto amp = query.find('&', start);
        const std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        start = amp == std::string::npos ? query.size() : amp + 1;
        const auto equals = piece.find('=');
        // Pieces without '=' are skipped. A later repeat of a key overwrites the earlier value.
        if (equals == std::string::npos)
            continue;
        // The value stops at a second '='. Example: "a=b=c" stores a = "b".
        const auto next = piece.find('=', equals + 1);
        const auto key = platform::NSString::stringByRemovingPercentEncoding(piece.substr(0, equals));
        const auto value = platform::NSString::stringByRemovingPercentEncoding(
            piece.substr(equals + 1, next == std::string::npos ? std::string::npos : next - equals - 1));
        // A piece whose escapes do not decode is the page's fault: it is left out,
        // and the step that needed it takes its default.
        if (key && value)
            params[*key] = *value;
    }
    return params;
}

bool KWWebViewKit::isNewKWBrowserInstall() const
{
    return KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString("mkwbrowser://"));
}

bool KWWebViewKit::isOldKWBrowserInstall() const
{
    return KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString("mtbbrowser://"));
}

void KWWebViewKit::handleOpenJSBridge(const std::shared_ptr<platform::NSURLRequest>& request)
{
    const auto url = request ? request->URL() : nullptr;
    if (!url)
        return;
    const std::string host = url->host().value_or("");
    // The host picks the bridge action; any other host does nothing.
    if (host == "uploadImage")
        doUploadImage(parseJSURLParamter(url));
    else if (host == "updateSDKWebShare")
        doUpdateSDKsWebShareEnableConfig(parseJSURLParamter(url));
    else if (host == "updateShareResult")
        doUpdateShareResult(parseJSURLParamter(url));
}

void KWWebViewKit::doUploadImage(const nlohmann::json& params)
{
    const auto upload = KWOpenUpload::instance();
    // A key that is present but not a string is set as empty text rather than none.
    upload->setOpenId(params.contains("openid") ? std::optional(textOf(params, "openid")) : std::nullopt);
    upload->setAccessToken(
        params.contains("access_token") ? std::optional(textOf(params, "access_token")) : std::nullopt);
    // The delegate and options must be set before `postUploadImage`, because the post reads them.
    upload->setUploadDelegate(weak_from_this());
    upload->setUploadDict(params);
    upload->postUploadImage();
}

void KWWebViewKit::doUpdateSDKsWebShareEnableConfig(const nlohmann::json& params)
{
    const auto appId = registeredAppId();
    const std::string asked = textOf(params, "sdkWebShare");
    // Ignored unless the page's `appid` equals the registered id and the value is non-empty.
    if (!appId || textOf(params, "appid") != *appId || asked.empty())
        return;
    // Deliberately the text's integer value, as the platform reads it: "1" stores
    // 1, a text that reads 0 stores 2 (the server's "off"), anything else changes
    // nothing.
    const long value = platform::NSString::integerValue(asked);
    if (value == 1)
        ConfigManager::GetInstance()->updateServerSDKWebKWShare(1);
    else if (value == 0)
        ConfigManager::GetInstance()->updateServerSDKWebKWShare(2);
}

void KWWebViewKit::doUpdateShareResult(const nlohmann::json& params)
{
    if (!params.contains("ret"))
        return;
    // Only a ret of 0 marks the share complete; any other value keeps the completion flag as it
    // was.
    ret_ = platform::NSString::intValue(textOf(params, "ret"));
    if (ret_ == 0)
        isComplete_ = true;
}

void KWWebViewKit::returnResultToJs(const nlohmann::json& result)
{
    // The result goes to the page's `uploadImageCallback` as its single JSON argument.
    executeJsScript("uploadImageCallback(" + scriptJSON(result) + ")");
}

void KWWebViewKit::executeJsScript(const std::string& script)
{
    // Queued on the main queue and bound weakly. When the kit is gone before it runs, the script
    // is dropped.
    platform::DispatchQueue::mainQueue()->async(platform::bindWeak(weak_from_this(), [script](KWWebViewKit& self) {
        // The page may have gone meanwhile (its window closed): the script then has nowhere to run.
        const auto& controller = self.webViewKit_ ? self.webViewKit_->webViewController() : nullptr;
        if (controller && controller->webview())
            controller->webview()->stringByEvaluatingJavaScriptFromString(script);
    }));
}

void KWWebViewKit::openWebKit()
{
    // A pending timer is stopped first, so it cannot open the kit a second time.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    webViewKit_->open();
}

void KWWebViewKit::onKWOpenUploadResult(const nlohmann::json& result) { returnResultToJs(result); }

bool KWWebViewKit::webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType /*type*/)
{
    const auto url = request ? request->URL() : nullptr;
    if (!url)
        return true;
    if (const auto reading = readReturnAddress(*url)) {
        if (!reading->isShare)
            return true;
        // The result has gone to the application already (the page led here twice): one answer
        // per share.
        if (isClosed_)
            return false;
        // Cancelling stops the upload, so a late upload reply reaches no page.
        if (reading->result == "cancel")
            KWOpenUpload::instance()->cancelUpload();
        if (reading->result == "complete") {
            isComplete_ = true;
            // A complete address without an integer ret stores 0.
            ret_ = static_cast<int32_t>(reading->ret.value_or(0));
        }
        isClosed_ = 1;
        // The kit reports the window's end to this object while it closes: a local reference
        // keeps it.
        const auto self = shared_from_this();
        // The window closes before the address is reopened through the application.
        webViewKit_->doClose();
        // The application reads the very address through its own open-URL handler.
        platform::UIApplication::sharedApplication()->openURL(url);
        return false;
    }
    if (lowerCase(url->scheme().value_or("")) == kBridgeScheme) {
        handleOpenJSBridge(request);
        // Bridge requests are never loaded by the web view.
        return false;
    }
    return true;
}

void KWWebViewKit::webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    const std::optional<platform::NSError>& /*error*/)
{
    // The upload is cancelled even when the share was already answered.
    KWOpenUpload::instance()->cancelUpload();
    if (isClosed_)
        return;
    isClosed_ = 1;
    const auto self = shared_from_this();
    webViewKit_->doClose();
    // The answer is built from the per-share state. A page that had reported ret 0 through
    // `updateShareResult` reads as complete; any other reads as cancel.
    if (const auto url = platform::NSURL::URLWithString(resultAddress()))
        platform::UIApplication::sharedApplication()->openURL(url);
}

bool KWWebViewKit::webViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    platform::UIInterfaceOrientation /*orientation*/)
{
    // The share window allows every orientation and always rotates.
    return true;
}

platform::UIInterfaceOrientationMask KWWebViewKit::supportedInterfaceOrientationsWithWebkit(
    const std::shared_ptr<ZDWebViewKit>& /*kit*/)
{
    return platform::UIInterfaceOrientationMaskAll;
}

bool KWWebViewKit::shouldAutorotateWithWebkit(const std::shared_ptr<ZDWebViewKit>& /*kit*/) { return true; }

std::string KWWebViewKit::resultAddress() const
{
    // The scheme uses an empty id when none is registered. The parameters follow "?#", where
    // `readReturnAddress` finds them.
    const std::string base = callbackScheme(registeredAppId().value_or("")) + "://" + TCOSDKEndpoints::kCallbackHost
        + "/?#action=shareToKW&result=";
    if (!isComplete_)
        return base + "cancel";
    // Example: complete with `ret_` 0 appends `complete&response=` and the URL-encoded
    // `{"ret":0}`.
    return base
        + "complete&response=" + OAURLEncodingAdditions::URLEncodedString("{\"ret\":" + std::to_string(ret_) + "}");
}
