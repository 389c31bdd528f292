#pragma once

// The delegate protocols of the password logins, the captcha refreshes, the ticket refresh, the
// jump token and the web back-to-app login. Every method is optional: each has an empty body, so
// a delegate overrides only what it wants to hear. Answers arrive on the main queue; a busy
// refusal (an error of code -103) arrives at once on the caller's thread.
//
// Statuses are the answer's status byte, texts the service's own (empty when the answer carried
// none), pictures the bytes received, errors of the domain "KPLogin_applogin" (KPLoginError.h).

#include <string>

#include "login/codec/Forward.h"
#include "platform/foundation/NSError.h"

class KPLoginQuickLoginProtocol {
public:
    virtual ~KPLoginQuickLoginProtocol() = default;
    virtual void onQuickLoginSuccess() { }
    virtual void onQuickLoginFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onQuickLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginVerifyProtocol {
public:
    virtual ~KPLoginVerifyProtocol() = default;
    virtual void onVerifySuccess() { }
    virtual void onVerifyFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onVerifyError(const platform::NSError& /*error*/) { }
    virtual void showVerifyPicData(const KPLoginBytes& /*picData*/, const std::string& /*encryptKey*/,
        int /*errorCode*/)
    {
    }
    virtual void verifyLimitTime(int /*limitTime*/, const std::string& /*errorMessage*/) { }
    virtual void verifyRequestAuthCodeTooFast(const std::string& /*errorMessage*/) { }
};

class KPLoginVerificationProtocol {
public:
    virtual ~KPLoginVerificationProtocol() = default;
    virtual void onVerificationSuccess() { }
    virtual void onVerificationFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onVerificationError(const platform::NSError& /*error*/) { }
    virtual void showVerificationPicData(const KPLoginBytes& /*picData*/, const std::string& /*encryptKey*/,
        int /*errorCode*/)
    {
    }
    // The name's spelling is the protocol's own.
    virtual void verificaitonRequestAuthCodeTooFast(const std::string& /*errorMessage*/) { }
    virtual void verificationLimitTime(int /*limitTime*/, const std::string& /*errorMessage*/) { }
    virtual void verificationRiskWithBindedPhone(const std::string& /*token*/, const std::string& /*jumpUrl*/,
        const std::string& /*errorMessage*/)
    {
    }
    virtual void verificationAccountLockedFindbackPwd(const std::string& /*jumpUrl*/,
        const std::string& /*errorMessage*/)
    {
    }
    virtual void verificationJumpWithToken(const std::string& /*token*/, const std::string& /*jumpUrl*/,
        const std::string& /*errorMessage*/)
    {
    }
};

class KPLoginRefreshAuthCodeProtocol {
public:
    virtual ~KPLoginRefreshAuthCodeProtocol() = default;
    virtual void onRefreshAuthCodeSuccessWithEncryptKey(const std::string& /*encryptKey*/,
        const KPLoginBytes& /*picData*/)
    {
    }
    virtual void onRefreshAuthCodeFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onRefreshAuthCodeError(const platform::NSError& /*error*/) { }
    virtual void refreshRequestAuthCodeTooFast(const std::string& /*errorMessage*/) { }
};

// The captcha refresh for registration answers with the same messages.
class KPLoginRefreshRegisterAuthCodeProtocol : public KPLoginRefreshAuthCodeProtocol { };

class KPLoginRefreshTGTProtocol {
public:
    virtual ~KPLoginRefreshTGTProtocol() = default;
    virtual void onRefreshTGTSuccess() { }
    virtual void onRefreshTGTFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onRefreshTGTError(const platform::NSError& /*error*/) { }
};

class KPLoginJumpTokenProtocol {
public:
    virtual ~KPLoginJumpTokenProtocol() = default;
    // `token` is the jump key to pass as `kpmpkey`; `url` the address the service answered.
    virtual void onJumpTokenSuccess(const std::string& /*token*/, const std::string& /*url*/) { }
    virtual void onJumpTokenFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onJumpTokenError(const platform::NSError& /*error*/) { }
};

class KPLoginH5BackToAppProtocol {
public:
    virtual ~KPLoginH5BackToAppProtocol() = default;
    virtual void onH5BackToAppSuccess() { }
    virtual void onH5BackToAppFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onH5BackToAppError(const platform::NSError& /*error*/) { }
};

class KPLoginBackToAppProtocol {
public:
    virtual ~KPLoginBackToAppProtocol() = default;
    virtual void onBackToAppSuccess() { }
    virtual void onBackToAppFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onBackToAppError(const platform::NSError& /*error*/) { }
};
