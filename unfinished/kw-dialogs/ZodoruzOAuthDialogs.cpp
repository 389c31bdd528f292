// The facade's social dialogs: the story, the application invitation, the challenge and the gift
// request. Each opens either Orchard (version 4 and later) with a command, or the library's
// "local.html" in its web window, whose page leads to the dialog on the Orchard static-page host;
// the page ends by loading the application's callback scheme, which this file turns into the
// dialog's answer for the session delegate.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringEscaping.h"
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
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

namespace {

constexpr char kPlatform[] = "iosor";
constexpr char kResourceBundle[] = "ZodoruzOpenApi_IOS_Bundle.bundle";

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }
std::string trimmed(const std::optional<std::string>& value) { return URLExtend::trim(value.value_or("")); }

// The query of a dialog's return address: pieces of exactly one "=", the value unescaped. A piece
// whose escapes do not decode is left out (the design would store a nil value there and stop).
nlohmann::json returnQuery(const std::optional<std::string>& query)
{
    nlohmann::json values = nlohmann::json::object();
    if (!query)
        return values;
    std::size_t start = 0;
    while (start <= query->size()) {
        auto end = query->find('&', start);
        if (end == std::string::npos)
            end = query->size();
        const auto piece = query->substr(start, end - start);
        const auto equals = piece.find('=');
        if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
            if (auto value = platform::NSString::stringByRemovingPercentEncoding(piece.substr(equals + 1)))
                values[piece.substr(0, equals)] = std::move(*value);
        }
        start = end + 1;
    }
    return values;
}

void showAlert(const std::string& title, const std::string& message, const std::string& button,
    const std::weak_ptr<platform::UIAlertViewDelegate>& delegate)
{
    platform::UIAlertView::create(title, message, delegate, button, {})->show();
}

} // namespace

std::optional<std::string> ZodoruzOAuth::localDialogAddress(const nlohmann::json& params) const
{
    const auto bundle = platform::NSBundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    const auto page = bundle->bundlePath() / kResourceBundle / "local.html";
    std::error_code error;
    if (!std::filesystem::is_regular_file(page, error))
        return std::nullopt;
    return URLTools::GetURLWithParam("file://localhost" + page.string(), params);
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
    return { { "appid", text(appId_) }, { "hopenid", text(openId_) }, { "keytype", "0x80" },
        { "keystr", text(accessToken_) }, { "platform", kPlatform } };
}

nlohmann::json ZodoruzOAuth::webDialogParams(const char* iface) const
{
    return { { "iface", iface }, { "platform", kPlatform }, { "oauth_consumer_key", text(appId_) },
        { "openid", text(openId_) }, { "access_token", text(accessToken_) }, { "encrytoken", localEncrytedToken() } };
}

bool ZodoruzOAuth::checkSendStoryParam(const nlohmann::json& values, const std::vector<std::string>&)
{
    const auto title = values.is_object() && values.contains("title") && values["title"].is_string()
        ? URLExtend::trim(values["title"].get<std::string>())
        : std::string();
    if (!title.empty())
        return true;
    showAlert("分享失败", "标题不能为空", "我知道啦", std::static_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()));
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
            static_cast<long>(platform::NSDate::date().timeIntervalSince1970()), std::nullopt);
    values.erase("userData");
    nlohmann::json params = values;
    for (const char* key : { "title", "summary", "description" })
        if (params.contains(key) && params[key].is_string())
            params[key] = URLExtend::trim(params[key].get<std::string>());
    std::string receivers;
    for (const auto& openId : friendList)
        receivers += (receivers.empty() ? "" : ",") + openId;
    params.update({ { "source", "4" }, { "iface", "SendStory" }, { "platform", kPlatform },
        { "access_token", text(accessToken_) }, { "keytype", "21" }, { "openid", text(openId_) },
        { "oauth_consumer_key", text(appId_) }, { "receiver", receivers } });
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
        params.update({ { "desc", trimmed(description) }, { "picurl", text(imageURL) }, { "app_custom", text(source) } });
        OpenApi::sendCommandToOrchard("AppInvitation", params);
        return true;
    }
    auto params = webDialogParams("AppInvitation");
    params.update({ { "desc", trimmed(description) }, { "picurl", text(imageURL) }, { "source", text(source) } });
    return openWebDialog(params, "应用邀请");
}

bool ZodoruzOAuth::sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
    const std::optional<std::string>& imageURL, const std::optional<std::string>& message,
    const std::optional<std::string>& source)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (text(receiver).empty() || (type != "pk" && type != "brag")) {
        showAlert("挑战炫耀",
            "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type isEqualToString:@\"brag\"]))",
            "OK", std::static_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()));
        return false;
    }
    const bool pk = type == "pk";
    if (OpenApi::orchardVersion() >= 4) {
        auto params = orchardDialogParams();
        params.update({ { "receiver", text(receiver) }, { "typeid", pk ? "53" : "52" }, { "picurl", text(imageURL) },
            { "sendmsg", trimmed(message) }, { "app_custom", text(source) } });
        OpenApi::sendCommandToOrchard("AppChallenge", params);
        return true;
    }
    auto params = webDialogParams("AppChallenge");
    params.update({ { "receiver", text(receiver) }, { "type", text(type) }, { "img", text(imageURL) },
        { "msg", trimmed(message) }, { "source", text(source) } });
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
        showAlert("请求/赠送礼物",
            "参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"]))", "OK",
            std::static_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()));
        return false;
    }
    const bool request = type == "request";
    const std::string onlyText = only ? "1" : "0";
    if (OpenApi::orchardVersion() >= 4) {
        auto params = orchardDialogParams();
        params.update({ { "receiver", text(receiver) }, { "typeid", request ? "50" : "1" }, { "title", text(title) },
            { "picurl", text(imageURL) }, { "sendmsg", trimmed(message) }, { "app_custom", text(source) },
            { "exclude", text(exclude) }, { "specified", text(specified) }, { "only", onlyText } });
        OpenApi::sendCommandToOrchard("AppGiftRequest", params);
        return true;
    }
    auto params = webDialogParams("AppGiftRequest");
    params.update({ { "receiver", text(receiver) }, { "type", text(type) }, { "title", text(title) },
        { "img", text(imageURL) }, { "msg", trimmed(message) }, { "source", text(source) },
        { "exclude", text(exclude) }, { "specified", text(specified) }, { "only", onlyText } });
    return openWebDialog(params, request ? "请求礼物" : "赠送礼物");
}

bool ZodoruzOAuth::webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>&,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType)
{
    const auto url = request ? request->URL() : nullptr;
    if (!url || url->scheme() != "zodoruz" + text(appId_))
        return true;
    // Keeps the facade alive through the delegate's call, which may drop the last reference.
    const auto self = shared_from_this();
    if (tcUiKit_ && tcUiKit_->webViewKit())
        tcUiKit_->webViewKit()->doClose();
    const auto delegate = sessionDelegate();
    const auto& host = url->host();
    if (!host || host->empty() || !delegate || !delegate->respondsToSelector("responseDidReceived:forMessage:"))
        return false;
    const auto path = url->path();
    std::shared_ptr<APIResponse> response;
    if (path == "/success") {
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(0);
        response->retCode = 0;
        response->detailRetCode = 0;
    } else if (path == "/cancel") {
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(2);
        response->retCode = 1;
    } else if (path == "/fail") {
        // The design reports a failed dialog with retCode 0; the outcome is in detailRetCode.
        response = TCOpenSDKErrorUtil::apiResponseFromErrorCode(12);
        response->retCode = 0;
    } else {
        return false;
    }
    response->jsonResponse = returnQuery(url->query());
    if (*host == "SendStory" && delegate->respondsToSelector("sendStoryResponse:"))
        delegate->sendStoryResponse(response);
    else
        delegate->responseDidReceived(response, *host);
    return false;
}
