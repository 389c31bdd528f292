#pragma once

// What the phone and SMS commands (KPLoginService0x4x1 to 0x4x8) share: the login that a
// registration or a new password makes, and the answers of the two commands that send a code.

#include "login/KPLoginCommand.h"

namespace KPLoginPhoneAnswers {

// Saves the answer's login under the number (account) and the request's SMS password or new
// password (password): in the request state first, so that a later quick login sends the same
// pair that the keychain holds, then everywhere a password login saves it.
void savePhoneLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply);

template <class Protocol>
void answerPhoneLogin(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply,
    KPLoginCommand::Slot<Protocol> slot, void (Protocol::*success)(), KPLoginCommand::FailedMethod<Protocol> failed,
    KPLoginCommand::ErrorMethod<Protocol> error)
{
    if (reply.status() != 0)
        return KPLoginCommand::deliverFailed<Protocol>(facade, slot, failed, reply);
    KPLoginCommand::answerLoginSuccess<Protocol>(
        facade, reply, slot, error, [&] { savePhoneLogin(*facade, reply); },
        [success](Protocol& d) { (d.*success)(); });
}

// 0: success with the code's lifetime; otherwise the refusal with the expire and limit times.
template <class Protocol>
void answerCodeSent(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply,
    KPLoginCommand::Slot<Protocol> slot, void (Protocol::*success)(int32_t),
    void (Protocol::*failed)(int, const std::string&, int32_t, int32_t))
{
    const int32_t expire = reply.messagePwdExpireTime();
    if (reply.status() == 0)
        return KPLoginCommand::deliver<Protocol>(facade, slot,
            [success, expire](Protocol& d) { (d.*success)(expire); });
    KPLoginCommand::deliver<Protocol>(facade, slot,
        [failed, status = int(reply.status()), message = KPLoginCommand::text(reply.errorMessage()), expire,
            limit = reply.limitTime()](Protocol& d) { (d.*failed)(status, message, expire, limit); });
}

} // namespace KPLoginPhoneAnswers
