/*
 * Turns each answer to the password login with captcha into queued calls on the facade's
 * verificationDelegate. A status from 128 to 143 can produce two deliveries: the picture-then-jump
 * compound and then the switch's own outcome. Status 0 saves the login only when the answer
 * carries one, and otherwise goes to onError.
 */
#include "login/services/ticket/KPLoginService0x2x6.h"

#include "login/KPLoginError.h"

std::shared_ptr<KPLoginService0x2x6> KPLoginService0x2x6::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x6>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x2x6::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginVerificationProtocol;
    constexpr auto slot = &KPLoginClientService::verificationDelegate;
    const int status = reply.status();
    const std::string message = text(reply.errorMessage());
    // Computed once because both the 128–143 compound and the 128 case decide on it.
    const bool hasToken = isFilled(reply.token());
    // This block does not return, so the switch still runs. For example, status 128 with a token
    // queues the picture and verificationJumpWithToken, then the picture again and
    // verificationRiskWithBindedPhone. Status 130 queues the compound, then falls to the default
    // onVerificationFailed(130, message).
    if (status >= 128 && status <= 143) {
        deliver<P>(facade, slot, [reply, hasToken](P& d) {
            sendPicture(d, &P::showVerificationPicData, reply);
            if (hasToken)
                d.verificationJumpWithToken(text(reply.token()), text(reply.welcomeUrl()), text(reply.errorMessage()));
        });
    }
    switch (status) {
    case 0:
        if (!carriesLogin(reply))
            return onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
        saveStoredLogin(*facade, reply);
        return deliver<P>(facade, slot, [](P& d) { d.onVerificationSuccess(); });
    case 6:
    case 7:
    case 15:
    case 17:
    case 100:
        // The key is stored before queuing so that a new attempt made from the callback uses it;
        // status 100 takes this path only here, not in the plain password login.
        keepEncryptKey(*facade, reply);
        return deliver<P>(facade, slot, [reply](P& d) {
            sendPicture(d, &P::showVerificationPicData, reply);
            sendRefusalWithText(d, &P::onVerificationFailed, reply);
        });
    case 8:
        return deliver<P>(facade, slot,
            [limit = reply.limitTime(), message](P& d) { d.verificationLimitTime(limit, message); });
    case 18:
        return deliver<P>(facade, slot, [message](P& d) { d.verificaitonRequestAuthCodeTooFast(message); });
    case 103:
        // The lock message is paired with the answer's welcome address, passed as the first
        // argument.
        return deliver<P>(facade, slot, [reply, message](P& d) {
            sendPicture(d, &P::showVerificationPicData, reply);
            d.verificationAccountLockedFindbackPwd(text(reply.welcomeUrl()), message);
        });
    case 128:
        return deliver<P>(facade, slot, [reply, hasToken, message](P& d) {
            sendPicture(d, &P::showVerificationPicData, reply);
            if (hasToken)
                d.verificationRiskWithBindedPhone(text(reply.token()), text(reply.welcomeUrl()), message);
        });
    default:
        // Statuses 129 to 143 land here after their compound delivery, as does any status not
        // listed above.
        return deliver<P>(facade, slot, [status, message](P& d) { d.onVerificationFailed(status, message); });
    }
}

void KPLoginService0x2x6::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginVerificationProtocol>(facade, &KPLoginClientService::verificationDelegate,
        [error](KPLoginVerificationProtocol& d) { d.onVerificationError(error); });
}
