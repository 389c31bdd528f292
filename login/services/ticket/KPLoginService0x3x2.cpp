/*
 * Handles the A2 ticket refresh answer. Status 0 with a ticket renews the stored ticket through
 * refreshStoredTicket. Status 0 without one goes to onError as a bad answer and leaves the stored
 * state as it was. Any other status becomes onRefreshTGTFailed with its code and text.
 */
#include "login/services/ticket/KPLoginService0x3x2.h"

#include "login/KPLoginError.h"

std::shared_ptr<KPLoginService0x3x2> KPLoginService0x3x2::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x3x2>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x3x2::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginRefreshTGTProtocol;
    constexpr auto slot = &KPLoginClientService::refreshTGTDelegate;
    if (reply.status() == 0) {
        // Only a ticket is required here, not a full login, because the pin, account and password
        // are kept from before.
        if (!carriesTicket(reply))
            return onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        refreshStoredTicket(*facade, reply);
        return deliver<P>(facade, slot, [](P& d) { d.onRefreshTGTSuccess(); });
    }
    deliver<P>(facade, slot, [status = int(reply.status()), message = text(reply.errorMessage())](P& d) {
        d.onRefreshTGTFailed(status, message);
    });
}

void KPLoginService0x3x2::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginRefreshTGTProtocol>(facade, &KPLoginClientService::refreshTGTDelegate,
        [error](KPLoginRefreshTGTProtocol& d) { d.onRefreshTGTError(error); });
}
