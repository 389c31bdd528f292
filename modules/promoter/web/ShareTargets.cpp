/*
 * Builds and sends share messages to the two share libraries, turns their outcomes into alerts,
 * and keeps one JSON navigation context per navigation controller. The contexts live in a registry
 * stored in the current application context, so every caller in the process reaches the same list.
 * `currentNavContext` prunes entries whose controller has gone and hands out a reference into the
 * list. `shareControlFlags` reads that context to build the KW control flags, which a caller then
 * passes to `sendToKW`. The alert helpers only show alerts and keep no state.
 */
#include "modules/promoter/web/ShareTargets.h"

#include <list>
#include <vector>

#include "natter/NTApi.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UINavigationController.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/SendMessageToKWReq.h"

namespace {

// The navigation contexts of the process's navigation controllers: each entry goes with its
// controller, as an object associated with it would. A list, so that a context handed out stays
// where it is while others come and go.
struct ShareNavContexts {
    // Each controller is held weakly, so the registry never keeps a navigation controller alive;
    // its context is removed the next time a lookup runs after that controller is gone.
    std::list<std::pair<std::weak_ptr<platform::UINavigationController>, nlohmann::json>> entries;
};

std::shared_ptr<ShareNavContexts> shareNavContexts()
{
    // The lambda creates the registry when the application context does not yet hold one.
    return platform::ApplicationContext::current()->shared<ShareNavContexts>(
        [] { return std::make_shared<ShareNavContexts>(); });
}

} // namespace

bool ShareTargets::sendToNatter(const Content& content, int scene)
{
    auto message = NTMediaMessage::message();
    message->setTitle(content.title);
    message->setDescription(content.description);
    message->setThumbImage(content.image);
    auto page = NTWebpageObject::object();
    page->setWebpageUrl(content.link);
    message->setMediaObject(page);
    auto req = SendMessageToNTReq::create();
    req->setBText(false);
    req->setMessage(message);
    req->setScene(scene);
    // The send request's own boolean result is returned unchanged, and `handleNTResultWith` uses
    // it to decide whether to show the failure alert.
    return NTApi::sendReq(req);
}

int ShareTargets::sendToKW(const Content& content, Kind kind, uint64_t cflag)
{
    // A missing link becomes the URL of an empty string instead of stopping the send.
    const auto url = platform::NSURL::URLWithString(content.link.value_or(""));
    std::shared_ptr<KWApiNewsObject> news;
    // A preview address takes priority over the image, so the image is sent as PNG bytes only when
    // there is no address.
    if (content.previewImageAddress)
        news = KWApiNewsObject::objectWithURL(url, content.title, content.description,
            platform::NSURL::URLWithString(*content.previewImageAddress));
    else
        news = KWApiNewsObject::objectWithURL(url, content.title, content.description,
            platform::UIImagePNGRepresentation(content.image));
    news->setCflag(cflag);
    const auto req = SendMessageToKWReq::reqWithContent(news);
    // Only `Kind::Orchard` uses the Orchard call; every other kind goes through the plain send.
    return kind == Kind::Orchard ? KWApiInterface::SendReqToOrchard(req) : KWApiInterface::sendReq(req);
}

nlohmann::json& ShareTargets::currentNavContext(const std::shared_ptr<platform::UINavigationController>& navigation)
{
    auto& entries = shareNavContexts()->entries;
    // Expired entries lock to null, so they are removed before the search; otherwise they could
    // match, and the list would grow with dead controllers.
    entries.remove_if([](const auto& entry) { return entry.first.expired(); });
    for (auto& entry : entries)
        if (entry.first.lock() == navigation)
            return entry.second;
    // A controller seen for the first time gets an empty object.
    entries.emplace_back(navigation, nlohmann::json::object());
    return entries.back().second;
}

uint64_t ShareTargets::shareControlFlags(const std::shared_ptr<platform::UINavigationController>& navigation)
{
    if (!navigation)
        return 0;
    uint64_t flags = 0;
    // For example, {"kKWAPICtrlFlagA": 1, "kKWAPICtrlFlagB": 2, "other": 4} gives 1 | 2 = 3,
    // because "other" does not have the prefix.
    for (const auto& [key, value] : currentNavContext(navigation).items()) {
        if (!key.starts_with("kKWAPICtrlFlag") || !value.is_number())
            continue;
        if (value.is_number_unsigned())
            flags |= value.get<uint64_t>();
        else if (value.is_number_integer())
            flags |= static_cast<uint64_t>(value.get<int64_t>());
        else
            flags |= static_cast<uint64_t>(value.get<double>());
    }
    return flags;
}

std::optional<std::string> ShareTargets::kwResultMessage(int code)
{
    switch (code) {
    case KWApiSendResultFailed:
        return "发送失败";
    case KWApiSendResultKWNotInstalled:
        return "未安装手Q";
    case KWApiSendResultKWNotSupportApi:
        return "API接口不支持";
    case KWApiSendResultMessageTypeInvalid:
    // All three invalid-content codes share one message.
    case KWApiSendResultMessageContentNull:
    case KWApiSendResultMessageContentInvalid:
        return "发送参数错误";
    case KWApiSendResultAppNotRegistered:
        return "App未注册";
    case KWApiSendResultOrchardNotSupportText:
        return "空间分享不支持纯文本分享，请使用图文分享";
    case KWApiSendResultOrchardNotSupportImage:
        return "空间分享不支持纯图片分享，请使用图文分享";
    default:
        return std::nullopt;
    }
}

void ShareTargets::handleSendResult(int code)
{
    // Codes without a message, including success, show no alert.
    if (const auto message = kwResultMessage(code))
        platform::UIAlertView::create(std::string("Error"), *message, {}, std::string("取消"), {})->show();
}

void ShareTargets::handleNTResultWith(bool sent)
{
    // A send that succeeded shows nothing here; the success alert is a separate call.
    if (!sent)
        platform::UIAlertView::create(std::string("error"), std::string("调用失败"), {}, std::string("取消"), {})
            ->show();
}

void ShareTargets::showSuccessAlertView()
{
    platform::UIAlertView::create(std::string("成功"), std::string("分享成功"), {}, std::string("确定"), {})->show();
}
