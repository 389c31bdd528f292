#include "src/KWApi/KWApiInterface.h"

#include "platform/foundation/ApplicationContext.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiObject.h"
#include "src/KWApi/KWBaseReq.h"
#include "src/KWApi/KWBaseResp.h"
#include "src/KWApi/KWCallObserver.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"

namespace {

// The facade's call observer belongs to the application that made it, so it lives in its process
// and goes when the process ends. A type of its own, since the authorisation object keeps an
// observer too.
struct KWApiInterfaceState {
    KWCallObserver calls;
};

std::shared_ptr<KWApiInterfaceState> state()
{
    return platform::ApplicationContext::current()->shared<KWApiInterfaceState>(
        [] { return std::make_shared<KWApiInterfaceState>(); });
}

enum class Route { Friend, Orchard, GroupTribe };

int send(const std::shared_ptr<KWBaseReq>& req, Route route)
{
    state()->calls.tell(route == Route::Orchard ? "SendReqToOrchard:"
            : route == Route::GroupTribe        ? "SendReqToKWGroupTribe:"
                                                : "sendReq:");
    if (!req)
        return KWApiSendResultFailed;
    int code = KWApiSendResultFailed;
    if (req->type() == SendMessageToKWReq::shareType) {
        code = route == Route::Orchard   ? KWApiInterface::sendMessageToKWOrchardWithReq(req)
            : route == Route::GroupTribe ? KWApiInterface::sendMessageToKWGroupTribeWithReq(req)
                                         : KWApiInterface::sendMessageToKWWithReq(req);
    }
    KWApiInterface::reportSDKCheck(code, "SHARE_CHECK_SDK", route == Route::Orchard);
    return code;
}

int sendShare(const std::shared_ptr<KWBaseReq>& req, uint32_t type)
{
    // The exact class, deliberately: an application's subclass of the request is refused.
    if (!req || typeid(*req) != typeid(SendMessageToKWReq))
        return KWApiSendResultFailed;
    const auto share = std::static_pointer_cast<SendMessageToKWReq>(req);
    return KWApiInterface::SendMessageToKWRequest(KWApiMessage::messageWithObject(share->message(), type));
}

} // namespace

int KWApiInterface::sendReq(const std::shared_ptr<KWBaseReq>& req) { return send(req, Route::Friend); }

int KWApiInterface::SendReqToOrchard(const std::shared_ptr<KWBaseReq>& req) { return send(req, Route::Orchard); }

int KWApiInterface::SendReqToKWGroupTribe(const std::shared_ptr<KWBaseReq>& req)
{
    return send(req, Route::GroupTribe);
}

int KWApiInterface::sendResp(const std::shared_ptr<KWBaseResp>& resp)
{
    state()->calls.tell("sendResp:");
    if (!resp)
        return KWApiSendResultFailed;
    if (resp->type() == 0)
        return sendShowMessageFromKWResp(resp);
    if (resp->type() == 1)
        return sendGetMessageFromKWResp(resp);
    return KWApiSendResultFailed;
}

bool KWApiInterface::handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    state()->calls.tell("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
    const auto message = KWApi::handleOpenURL(url);
    if (!message)
        return false;
    switch (message->type()) {
    case KWApiMessageTypeShowMessageFromKW:
        showMessageRequestFromKW(message->object(), delegate);
        return true;
    case KWApiMessageTypeGetMessageFromKW:
        getMessageRequestFromKW(delegate);
        return true;
    case KWApiMessageTypeResponseFromKW:
        return responseToSendMessageToKW(message->object(), delegate);
    case KWApiMessageTypeResponseToShowMessage:
    case KWApiMessageTypeResponseToGetMessage:
    case KWApiMessageTypeSendMessageToKW:
        return KWApi::sendMessage(message) == KWApiSendResultSent;
    default:
        return false;
    }
}

bool KWApiInterface::isKWInstalled() { return KWApi::isKWInstalled(); }

bool KWApiInterface::isKWSupportApi() { return KWApi::isKWSupportApi(); }

bool KWApiInterface::openKW() { return KWApi::openKWApp(); }

std::string KWApiInterface::getKWInstallUrl() { return KWApi::getKWInstallURL(); }

void KWApiInterface::getKWUinOnlineStatues(const std::vector<std::string>& uins,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    KWApi::getKWUinOnlineStatues(uins, delegate);
    TCDataReport::cgiStatisticReport(0, 15);
}

int KWApiInterface::sendMessageToKWWithReq(const std::shared_ptr<KWBaseReq>& req)
{
    return sendShare(req, KWApiMessageTypeSendMessageToKW);
}

int KWApiInterface::sendMessageToKWOrchardWithReq(const std::shared_ptr<KWBaseReq>& req)
{
    return sendShare(req, KWApiMessageTypeSendMessageToKWOrchard);
}

int KWApiInterface::sendMessageToKWGroupTribeWithReq(const std::shared_ptr<KWBaseReq>& req)
{
    return sendShare(req, KWApiMessageTypeSendMessageToKWGroupTribe);
}

int KWApiInterface::sendGetMessageFromKWResp(const std::shared_ptr<KWBaseResp>& resp)
{
    if (!resp || typeid(*resp) != typeid(GetMessageFromKWResp))
        return KWApiSendResultFailed;
    const auto get = std::static_pointer_cast<GetMessageFromKWResp>(resp);
    return responseToGetMessageFromKW(
        KWApiMessage::messageWithObject(get->message(), KWApiMessageTypeResponseToGetMessage));
}

int KWApiInterface::sendShowMessageFromKWResp(const std::shared_ptr<KWBaseResp>& resp)
{
    if (!resp || typeid(*resp) != typeid(ShowMessageFromKWResp))
        return KWApiSendResultFailed;
    auto result = KWApiResultObject::create();
    result->setError(resp->result());
    result->setErrorDescription(resp->errorDescription());
    return responseToShowMessageFromKW(KWApiMessage::messageWithObject(result, KWApiMessageTypeResponseToShowMessage));
}

int KWApiInterface::SendMessageToKWRequest(const std::shared_ptr<KWApiMessage>& message)
{
    return KWApi::sendMessage(message);
}

int KWApiInterface::responseToGetMessageFromKW(const std::shared_ptr<KWApiMessage>& message)
{
    return KWApi::sendMessage(message);
}

int KWApiInterface::responseToShowMessageFromKW(const std::shared_ptr<KWApiMessage>& message)
{
    return KWApi::sendMessage(message);
}

void KWApiInterface::showMessageRequestFromKW(const std::shared_ptr<KWApiObject>& object,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    if (!delegate)
        return;
    state()->calls.tell("onReq: 2");
    delegate->onReq(ShowMessageFromKWReq::reqWithContent(object));
}

void KWApiInterface::getMessageRequestFromKW(const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    if (!delegate)
        return;
    state()->calls.tell("onReq: 0");
    delegate->onReq(GetMessageFromKWReq::req());
}

bool KWApiInterface::responseToSendMessageToKW(const std::shared_ptr<KWApiObject>& object,
    const std::shared_ptr<KWApiInterfaceDelegate>& delegate)
{
    if (!isExactly<KWApiResultObject>(object.get()))
        return false;
    const auto result = std::static_pointer_cast<KWApiResultObject>(object);
    auto resp = SendMessageToKWResp::respWithResult(result->error(), result->errorDescription(), result->extendInfo());
    if (delegate) {
        state()->calls.tell("onResp: 2 " + resp->result().value_or("(null)"));
        delegate->onResp(resp);
    }
    return true;
}

void KWApiInterface::reportSDKCheck(int code, const std::string& cmd, bool isOrchard)
{
    switch (code) {
    case KWApiSendResultSent:
        TCDataReport::reportCheck(cmd, 0, 0, std::string(isOrchard ? "share_type=4" : "share_type=0"));
        break;
    case KWApiSendResultMessageTypeInvalid:
    case KWApiSendResultMessageContentNull:
    case KWApiSendResultMessageContentInvalid:
    case KWApiSendResultAppNotRegistered:
    case KWApiSendResultOrchardNotSupportText:
    case KWApiSendResultOrchardNotSupportImage:
        TCDataReport::reportCheck(cmd, 1, code, std::string(isOrchard ? "share_type=4" : "share_type=0"));
        break;
    default:
        break;
    }
}

void KWApiInterface::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    state()->calls.setObserver(std::move(observer));
}
