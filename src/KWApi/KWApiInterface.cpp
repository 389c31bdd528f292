#include "src/KWApi/KWApiInterface.h"

#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWCallRecord.h"

namespace {

KWCallRecord& callRecord()
{
    static KWCallRecord record;
    return record;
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
    callRecord().record("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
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
    return callRecord().calls();
}

void KWApiInterface::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    callRecord().setObserver(std::move(observer));
}

void KWApiInterface::resetForTesting()
{
    callRecord().reset();
}
