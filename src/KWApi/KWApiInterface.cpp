#include "src/KWApi/KWApiInterface.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/phone/UIApplication.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWCallObserver.h"
#include "src/KWApi/SendMessageToKWReq.h"

namespace {

// The facade's sent shares and call observer belong to the application that made them, so they
// live in its process and go when the process ends. A type of its own, since the authorisation
// object keeps an observer too.
struct KWApiInterfaceState {
    KWCallObserver calls;
    std::mutex mutex;
    std::vector<KWSentRequest> sent;
};

std::shared_ptr<KWApiInterfaceState> state()
{
    return platform::ApplicationContext::current()->shared<KWApiInterfaceState>(
        [] { return std::make_shared<KWApiInterfaceState>(); });
}

// Request types of the share side: KW asks for content (0) or asks the application to show it (2).
constexpr int32_t kGetMessageFromKW = 0;
constexpr int32_t kShowMessageFromKW = 2;
// Response type of KW's answer to a share.
constexpr int32_t kSendMessageToKW = 2;

constexpr unsigned long kKWShareMaxTitle = 128;
constexpr unsigned long kKWShareMaxDescription = 512;
constexpr std::size_t kKWShareMaxPreviewBytes = 1048576;
constexpr unsigned long kKWShareMaxUrl = 1024;

bool kwShareTextFits(const std::optional<std::string>& text, unsigned long limit)
{
    return !text || platform::NSString::length(*text) <= limit;
}

bool kwShareContentFits(const KWApiObject* content)
{
    const auto news = dynamic_cast<const KWApiNewsObject*>(content);
    if (!news || !news->url())
        return false;
    const auto& preview = news->previewImageData();
    return kwShareTextFits(news->title(), kKWShareMaxTitle)
        && kwShareTextFits(news->description(), kKWShareMaxDescription)
        && (!preview || preview->size() <= kKWShareMaxPreviewBytes)
        && platform::NSString::length(news->url()->absoluteString()) <= kKWShareMaxUrl;
}

enum class KWShareDestination { Friend, Orchard };

int kwShare(const std::shared_ptr<KWBaseReq>& req, KWShareDestination destination)
{
    const bool toOrchard = destination == KWShareDestination::Orchard;
    const auto s = state();
    s->calls.tell(toOrchard ? "SendReqToOrchard:" : "sendReq:");
    const auto share = std::dynamic_pointer_cast<SendMessageToKWReq>(req);
    if (!share || share->type() != SendMessageToKWReq::shareType)
        return KWApiSendResultFailed;
    if (!kwShareContentFits(share->message().get()))
        return KWApiSendResultMessageContentInvalid;
    const auto application = platform::UIApplication::sharedApplication();
    const bool installed = application && application->canOpenURL(platform::NSURL::URLWithString("mkw://"));
    const int answer = installed ? KWApiSendResultFailed : KWApiSendResultKWNotInstalled;
    std::lock_guard lock(s->mutex);
    s->sent.push_back({ req, toOrchard, answer });
    return answer;
}

} // namespace

bool KWApiInterface::handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    state()->calls.tell("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
    if (!url || !url->host())
        return false;
    const std::string& host = *url->host();
    if (host == "response_from_kw") {
        auto resp = KWBaseResp::create();
        resp->setType(kSendMessageToKW);
        if (delegate)
            delegate->onResp(resp);
        return true;
    }
    if (host == "request_from_kw") {
        const std::string path = url->path();
        if (path != "/pick" && path != "/view")
            return false;
        auto req = KWBaseReq::create();
        req->setType(path == "/pick" ? kGetMessageFromKW : kShowMessageFromKW);
        if (delegate)
            delegate->onReq(req);
        return true;
    }
    return false;
}

int KWApiInterface::sendReq(const std::shared_ptr<KWBaseReq>& req) { return kwShare(req, KWShareDestination::Friend); }

int KWApiInterface::SendReqToOrchard(const std::shared_ptr<KWBaseReq>& req)
{
    return kwShare(req, KWShareDestination::Orchard);
}

std::vector<KWSentRequest> KWApiInterface::sentRequestsForTesting()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->sent;
}

void KWApiInterface::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    state()->calls.setObserver(std::move(observer));
}
