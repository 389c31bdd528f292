#include "src/KWApi/KWApiInterface.h"

#include "platform/foundation/ApplicationContext.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWCallRecord.h"

namespace {

// The facade's calls belong to the application that made them, so the record lives in its process
// and goes when the process ends. A type of its own, since the authorisation object keeps a
// record too.
struct KWApiInterfaceState {
    KWCallRecord calls;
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

} // namespace

bool KWApiInterface::handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    state()->calls.record("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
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

std::vector<std::string> KWApiInterface::callsForTesting()
{
    return state()->calls.calls();
}

void KWApiInterface::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    state()->calls.setObserver(std::move(observer));
}
