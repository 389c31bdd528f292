// The facade's social dialogs: the story, the application invitation, the challenge and the gift
// request. Each opens either Orchard (version 4 and later) with a command, whose answer comes back
// through the login registry (OpenApi), or the library's "local.html" in its web window, whose page
// leads to the dialog on the Orchard static-page host. That page ends by loading the application's
// callback scheme, which this file turns into the dialog's answer for the session delegate.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIAlertView.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOpenSDKErrorUtil.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"

namespace {

constexpr char kDialogPlatform[] = "iosor";
constexpr char kDialogResourceBundle[] = "ZodoruzOpenApi_IOS_Bundle.bundle";
// A dialog's return carries the dialog's own values back, a few kilobytes at most. A longer
// address is no answer of the dialog page: the window closes and nothing is delivered.
constexpr std::size_t kMaxReturnAddressBytes = 64 * 1024;

std::string dialogText(const std::optional<std::string>& value) { return value.value_or(""); }
std::string dialogTrimmed(const std::optional<std::string>& value) { return URLExtend::trim(value.value_or("")); }

// The query of a dialog's return address: pieces of exactly one "=", the key as it stands and the
// value unescaped. A value whose escapes do not decode has no text to store, so its piece is left
// out rather than ending the whole answer.
nlohmann::json dialogReturnQuery(const std::optional<std::string>& query)
{
    nlohmann::json values = nlohmann::json::object();
    if (!query)
        return values;
    for (const auto& piece : platform::NSString::componentsSeparatedByString(*query, "&")) {
        const auto parts = platform::NSString::componentsSeparatedByString(piece, "=");
        if (parts.size() != 2)
            continue;
        if (auto value = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(parts[1]))
            values[parts[0]] = std::move(*value);
    }
    return values;
}

// The outcome a return path names, or null for a path that names none.
std::shared_ptr<APIResponse> dialogReturnOutcome(const std::string& path)
{
    std::shared_ptr<APIResponse> response;
    if (path == "/success") {
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(0);
        response->retCode = 0;
        response->detailRetCode = 0;
    } else if (path == "/cancel") {
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(2);
        response->retCode = 1;
    } else if (path == "/fail") {
        // Deliberate: a failed dialog answers retCode 0, its outcome is in detailRetCode (12).
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(12);
        response->retCode = 0;
    }
    return response;
}

} // namespace

std::optional<std::string> ZodoruzOAuth::localDialogAddress(const nlohmann::json& params) const
{
    const auto bundle = platform::NSBundle::mainBundle();
    if (!bundle || bundle->resourcePath().empty())
        return std::nullopt;
    const auto page = bundle->resourcePath() / kDialogResourceBundle / "local.html";
    std::error_code error;
    if (!std::filesystem::is_regular_file(page, error))
        return std::nullopt;
    // The path is escaped so that a folder with blanks or other characters still makes an address;
    // the page's loader reads the path back unescaped.
    const auto path = platform::CFURLCreateStringByAddingPercentEscapes(page.string(), "", "?#;");
    if (!path)
        return std::nullopt;
    return URLTools::GetURLWithParam("file://localhost" + *path, params);
}

bool ZodoruzOAuth::openWebDialog(const nlohmann::json& params, const std::string& title)
{
    const auto address = localDialogAddress(params);
    if (!address)
        return true;
    if (!tcUiKit_)
        tcUiKit_ = TCUiKit::initWithAppId(appId_);
    tcUiKit_->popWebViewWnd(address, title, std::static_pointer_cast<ZDWebViewKitDelegate>(shared_from_this()));
    return true;
}

nlohmann::json ZodoruzOAuth::orchardDialogParams() const
{
    return { { "appid", dialogText(appId_) }, { "hopenid", dialogText(openId_) }, { "keytype", "0x80" },
        { "keystr", dialogText(accessToken_) }, { "platform", kDialogPlatform } };
}

nlohmann::json ZodoruzOAuth::webDialogParams(const char* iface) const
{
    return { { "iface", iface }, { "platform", kDialogPlatform }, { "oauth_consumer_key", dialogText(appId_) },
        { "openid", dialogText(openId_) }, { "access_token", dialogText(accessToken_) },
        { "encrytoken", localEncrytedToken() } };
}

void ZodoruzOAuth::showDialogAlert(const std::string& title, const std::string& message, const std::string& button)
{
    // The facade is the alert's delegate; a dismissal does nothing.
    platform::UIAlertView::create(title, message,
        std::static_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), button, {})
        ->show();
}

bool ZodoruzOAuth::checkSendStoryParam(const nlohmann::json& values, const std::vector<std::string>&)
{
    const auto title = values.is_object() && values.contains("title") && values["title"].is_string()
        ? URLExtend::trim(values["title"].get<std::string>())
        : std::string();
    if (!title.empty())
        return true;
    showDialogAlert("分享失败", "标题不能为空", "我知道啦");
    return false;
}

bool ZodoruzOAuth::sendStory(nlohmann::json& values, const std::vector<std::string>& friendList)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (!checkSendStoryParam(values, friendList))
        return false;
    if (!friendList.empty())
        TCDataReport::reportDataWithTime(false, std::string("10784"), appId_,
            platform::NSDate::date().timeIntervalSince1970(), std::nullopt);
    values.erase("userData");
    nlohmann::json params = values;
    for (const char* key : { "title", "summary", "description" })
        if (params.contains(key) && params[key].is_string())
            params[key] = URLExtend::trim(params[key].get<std::string>());
    std::string receivers;
    for (const auto& openId : friendList)
        receivers += (receivers.empty() ? "" : ",") + openId;
    params.update({ { "source", "4" }, { "iface", "SendStory" }, { "platform", kDialogPlatform },
        { "access_token", dialogText(accessToken_) }, { "keytype", "21" }, { "openid", dialogText(openId_) },
        { "oauth_consumer_key", dialogText(appId_) }, { "receiver", receivers } });
    openWebDialog(params, "分享");
    TCDataReport::staReportApi("story");
    return true;
}

bool ZodoruzOAuth::sendAppInvitationWithDescription(const std::optional<std::string>& description,
    const std::optional<std::string>& imageURL, const std::optional<std::string>& source)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (OpenApi::orchardVersion() >= 4) {
        auto params = orchardDialogParams();
        params.update({ { "desc", dialogTrimmed(description) }, { "picurl", dialogText(imageURL) },
            { "app_custom", dialogText(source) } });
        OpenApi::sendCommandToOrchard("AppInvitation", params);
        return true;
    }
    auto params = webDialogParams("AppInvitation");
    params.update({ { "desc", dialogTrimmed(description) }, { "picurl", dialogText(imageURL) },
        { "source", dialogText(source) } });
    return openWebDialog(params, "应用邀请");
}

bool ZodoruzOAuth::sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
    const std::optional<std::string>& imageURL, const std::optional<std::string>& message,
    const std::optional<std::string>& source)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (dialogText(receiver).empty() || (type != "pk" && type != "brag")) {
        showDialogAlert("挑战炫耀",
            "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"]))",
            "OK");
        return false;
    }
    const bool pk = type == "pk";
    if (OpenApi::orchardVersion() >= 4) {
        auto params = orchardDialogParams();
        params.update(
            { { "receiver", dialogText(receiver) }, { "typeid", pk ? "53" : "52" }, { "picurl", dialogText(imageURL) },
                { "sendmsg", dialogTrimmed(message) }, { "app_custom", dialogText(source) } });
        OpenApi::sendCommandToOrchard("AppChallenge", params);
        return true;
    }
    auto params = webDialogParams("AppChallenge");
    params.update({ { "receiver", dialogText(receiver) }, { "type", dialogText(type) }, { "img", dialogText(imageURL) },
        { "msg", dialogTrimmed(message) }, { "source", dialogText(source) } });
    return openWebDialog(params, pk ? "发送挑战" : "向TA炫耀");
}

bool ZodoruzOAuth::sendGiftRequest(const std::optional<std::string>& receiver,
    const std::optional<std::string>& exclude, const std::optional<std::string>& specified, bool only,
    const std::optional<std::string>& type, const std::optional<std::string>& title,
    const std::optional<std::string>& message, const std::optional<std::string>& imageURL,
    const std::optional<std::string>& source)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (type != "request" && type != "freegift") {
        showDialogAlert("请求/赠送礼物",
            "参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"]))", "OK");
        return false;
    }
    const bool request = type == "request";
    const std::string onlyText = only ? "1" : "0";
    if (OpenApi::orchardVersion() >= 4) {
        auto params = orchardDialogParams();
        params.update({ { "receiver", dialogText(receiver) }, { "typeid", request ? "50" : "1" },
            { "title", dialogText(title) }, { "picurl", dialogText(imageURL) }, { "sendmsg", dialogTrimmed(message) },
            { "app_custom", dialogText(source) }, { "exclude", dialogText(exclude) },
            { "specified", dialogText(specified) }, { "only", onlyText } });
        OpenApi::sendCommandToOrchard("AppGiftRequest", params);
        return true;
    }
    auto params = webDialogParams("AppGiftRequest");
    params.update({ { "receiver", dialogText(receiver) }, { "type", dialogText(type) }, { "title", dialogText(title) },
        { "img", dialogText(imageURL) }, { "msg", dialogTrimmed(message) }, { "source", dialogText(source) },
        { "exclude", dialogText(exclude) }, { "specified", dialogText(specified) }, { "only", onlyText } });
    return openWebDialog(params, request ? "请求礼物" : "赠送礼物");
}

bool ZodoruzOAuth::webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& kit,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType)
{
    const auto url = request ? request->URL() : nullptr;
    if (!url || url->scheme() != "zodoruz" + dialogText(appId_))
        return true;
    // Keeps the facade alive through the delegate's call, which may drop the last reference.
    const auto self = shared_from_this();
    const auto shown = tcUiKit_ && tcUiKit_->webViewKit() ? tcUiKit_->webViewKit() : kit;
    if (shown)
        shown->doClose();
    const auto delegate = sessionDelegate();
    const auto& host = url->host();
    if (!host || host->empty() || !delegate || !delegate->respondsToSelector("responseDidReceived:forMessage:"))
        return false;
    if (url->absoluteString().size() > kMaxReturnAddressBytes)
        return false;
    const auto response = dialogReturnOutcome(url->path());
    if (!response)
        return false;
    response->jsonResponse = dialogReturnQuery(url->query());
    // A delegate that has the story's own operation takes it there (through `performResponse`, as
    // every named answer goes); every other answer goes to `responseDidReceived` with the dialog.
    if (*host != "SendStory" || !delegate->performResponse("sendStoryResponse:", response))
        delegate->responseDidReceived(response, *host);
    return false;
}
