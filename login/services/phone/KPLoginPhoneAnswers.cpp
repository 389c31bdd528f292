/*
 * Copies the request's phone number and SMS password into its account and password fields under
 * the state's lock, then saves the stored login.
 */
#include "login/services/phone/KPLoginPhoneAnswers.h"

#include "login/KPLoginSharedTLVInfo.h"

namespace KPLoginPhoneAnswers {

void savePhoneLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply)
{
    facade.tlvInfo()->update([](KPLoginTLVInfo& info) {
        info.setAccount(info.phoneNumber());
        info.setPassword(info.messagePwd());
    });
    KPLoginCommand::saveStoredLogin(facade, reply);
}

} // namespace KPLoginPhoneAnswers
