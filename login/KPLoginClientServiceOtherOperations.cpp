// The facade's operations of the phone and SMS, social and QR-code logins: each writes its
// inputs into the request state behind the busy guard and starts its command type.

#include "login/KPLoginClientService.h"

#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginSharedTLVInfo.h"

// MARK: - Phone and SMS operations

void KPLoginClientService::getMessagePasswordWithPhoneNumber(const std::optional<std::string>& phoneNumber)
{
    // Each phone operation below is refused under its own type, which is also the type it starts.
    startGuarded(65, 65, [&](KPLoginTLVInfo& info) { info.setPhoneNumber(phoneNumber); });
}

void KPLoginClientService::registerWithPhoneNumber(const std::optional<std::string>& phoneNumber,
    const std::optional<std::string>& messagePassword)
{
    startGuarded(66, 66, [&](KPLoginTLVInfo& info) {
        info.setPhoneNumber(phoneNumber);
        // The SMS password goes into the messagePwd field, which verifyMessageCode and
        // setLoginPassword also write.
        info.setMessagePwd(messagePassword);
    });
}

void KPLoginClientService::verifyPhoneNumber(const std::optional<std::string>& phoneNumber,
    const std::optional<std::string>& authCode, const std::optional<std::string>& encryptKey)
{
    startGuarded(67, 67, [&](KPLoginTLVInfo& info) {
        info.setEncryptKey(encryptKey);
        info.setAuthCode(authCode);
        info.setPhoneNumber(phoneNumber);
        // Like the password login, this clears the captcha-refresh marker, so an earlier refresh
        // request's marker is not sent again.
        info.setRefreshAuthCode(false);
    });
}

void KPLoginClientService::getMessageCodeWithPhoneNumber(const std::optional<std::string>& phoneNumber)
{
    startGuarded(68, 68, [&](KPLoginTLVInfo& info) { info.setPhoneNumber(phoneNumber); });
}

void KPLoginClientService::verifyMessageCode(const std::optional<std::string>& code,
    const std::optional<std::string>& phoneNumber)
{
    startGuarded(69, 69, [&](KPLoginTLVInfo& info) {
        info.setPhoneNumber(phoneNumber);
        // The SMS code shares the messagePwd field with the SMS password.
        info.setMessagePwd(code);
    });
}

void KPLoginClientService::setLoginPassword(const std::optional<std::string>& password,
    const std::optional<std::string>& phoneNumber)
{
    startGuarded(70, 70, [&](KPLoginTLVInfo& info) {
        info.setPhoneNumber(phoneNumber);
        // The new login password also goes into messagePwd, so it replaces any code left there.
        info.setMessagePwd(password);
    });
}

void KPLoginClientService::unbindPhoneNumber(const std::optional<std::string>& phoneNumber)
{
    startGuarded(71, 71, [&](KPLoginTLVInfo& info) { info.setPhoneNumber(phoneNumber); });
}

void KPLoginClientService::needAuthCode()
{
    // Writes nothing: the request is built from whatever the shared state already holds.
    startGuarded(72, 72, [](KPLoginTLVInfo&) {});
}

// MARK: - Social logins

void KPLoginClientService::qhntLoginWithCode(const std::optional<std::string>& code)
{
    // Types 81 and 88 both fill ntCode, and 87 and 89 share the two kw fields. A later call of
    // either kind replaces the earlier values.
    startGuarded(81, 81, [&](KPLoginTLVInfo& info) { info.setNtCode(code); });
}

void KPLoginClientService::backToAppWithToken(const std::optional<std::string>& token)
{
    // Refused and answered on 84; H5BackToAppWithToken is also refused under 84, so both refusals
    // reach backToAppDelegate.
    startGuarded(84, 84, [&](KPLoginTLVInfo& info) { info.setToken(token); });
}

void KPLoginClientService::qhkwLoginWithOpenID(const std::optional<std::string>& openID,
    const std::optional<std::string>& accessToken)
{
    startGuarded(87, 87, [&](KPLoginTLVInfo& info) {
        info.setKwOpenID(openID);
        info.setKwAccessToken(accessToken);
    });
}

void KPLoginClientService::ntLoginWithCode(const std::optional<std::string>& code)
{
    startGuarded(88, 88, [&](KPLoginTLVInfo& info) { info.setNtCode(code); });
}

void KPLoginClientService::kwLoginWithOpenID(const std::optional<std::string>& openID,
    const std::optional<std::string>& accessToken)
{
    startGuarded(89, 89, [&](KPLoginTLVInfo& info) {
        info.setKwOpenID(openID);
        info.setKwAccessToken(accessToken);
    });
}

// MARK: - QR-code login

void KPLoginClientService::confirmQRCodeScanned(const std::optional<std::string>& qrCodeKey)
{
    startGuarded(96, 96, [&](KPLoginTLVInfo& info) { info.setQrCodeKey(qrCodeKey); });
}

void KPLoginClientService::confirmQRCodeLogined()
{
    startGuarded(97, 97, [](KPLoginTLVInfo& info) {
        // The ticket and pin are read from the keychain store at call time, not from a2Info, and
        // only after the guard is won.
        info.setTgtA2(KPLoginSSKeychainHelper::getA2());
        info.setPin(KPLoginSSKeychainHelper::getPIN());
    });
}

void KPLoginClientService::confirmQRCodeloginCanceled(const std::optional<std::string>& qrCodeKey)
{
    // The cancel writes the key again, so a cancel for another code replaces the key of the scan
    // confirmation.
    startGuarded(99, 99, [&](KPLoginTLVInfo& info) { info.setQrCodeKey(qrCodeKey); });
}
