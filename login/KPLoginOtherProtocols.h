#pragma once

// The delegate protocols of the social logins, the phone and SMS operations and the QR-code
// login. As in KPLoginLoginProtocols.h every method is optional and has an empty body; answers
// arrive on the main queue, a busy refusal at once on the caller's thread.

#include <cstdint>
#include <string>

#include "login/codec/Forward.h"
#include "platform/foundation/NSError.h"

class KPLoginQHNTLoginProtocol {
public:
    virtual ~KPLoginQHNTLoginProtocol() = default;
    virtual void onQHNTLoginSuccess() { }
    virtual void onQHNTLoginFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onQHNTJumpBind(const std::string& /*token*/, const std::string& /*url*/) { }
    virtual void onQHNTLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginQHKWLoginProtocol {
public:
    virtual ~KPLoginQHKWLoginProtocol() = default;
    virtual void onQHKWLoginSuccess() { }
    virtual void onQHKWLoginFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onQHKWJumpBind(const std::string& /*token*/, const std::string& /*url*/) { }
    virtual void onQHKWLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginNTLoginProtocol {
public:
    virtual ~KPLoginNTLoginProtocol() = default;
    virtual void onNTLoginSuccess(const std::string& /*userInfo*/, int /*type*/) { }
    virtual void onNTLoginFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onNTLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginKWLoginProtocol {
public:
    virtual ~KPLoginKWLoginProtocol() = default;
    virtual void onKWLoginSuccess(const std::string& /*userInfo*/, int /*type*/) { }
    virtual void onKWLoginFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onKWLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginGetMessagePasswordProtocol {
public:
    virtual ~KPLoginGetMessagePasswordProtocol() = default;
    virtual void onGetMessagePasswordSuccessWithExpireTime(int32_t /*expireTime*/) { }
    virtual void onGetMessagePasswordFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onGetMessagePasswordLimitTime(int32_t /*limitTime*/, const std::string& /*errorMessage*/) { }
    virtual void onGetMessagePasswordError(const platform::NSError& /*error*/) { }
};

class KPLoginRegisterPhoneProtocol {
public:
    virtual ~KPLoginRegisterPhoneProtocol() = default;
    virtual void onRegisterPhoneSuccess() { }
    virtual void onRegisterPhoneFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onRegisterPhoneError(const platform::NSError& /*error*/) { }
};

class KPLoginVerifyCodeAndPhoneProtocol {
public:
    virtual ~KPLoginVerifyCodeAndPhoneProtocol() = default;
    virtual void onVerifyCodeAndPhoneSuccess() { }
    virtual void onVerifyCodeAndPhoneFailed(int /*status*/, const std::string& /*errorMessage*/,
        const std::string& /*encryptedKey*/, const KPLoginBytes& /*picData*/, int32_t /*expireTime*/,
        int32_t /*limitTime*/)
    {
    }
    virtual void onVerifyCodeAndPhoneError(const platform::NSError& /*error*/) { }
};

class KPLoginGetMessageCodeProtocol {
public:
    virtual ~KPLoginGetMessageCodeProtocol() = default;
    virtual void onGetMessageCodeSuccessWithExpireTime(int32_t /*expireTime*/) { }
    virtual void onGetMessageCodeFailed(int /*status*/, const std::string& /*errorMessage*/, int32_t /*expireTime*/,
        int32_t /*limitTime*/)
    {
    }
    virtual void onGetMessageCodeError(const platform::NSError& /*error*/) { }
};

class KPLoginVerifyMessageCodeProtocol {
public:
    virtual ~KPLoginVerifyMessageCodeProtocol() = default;
    virtual void onVerifyMessageCodeSuccess() { }
    virtual void onVerifyMessageCodeFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onVerifyMessageCodeError(const platform::NSError& /*error*/) { }
};

class KPLoginSetPasswordProtocol {
public:
    virtual ~KPLoginSetPasswordProtocol() = default;
    virtual void onSetPasswordSuccess() { }
    virtual void onSetPasswordFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onSetPasswordError(const platform::NSError& /*error*/) { }
};

class KPLoginUnbindPhoneProtocol {
public:
    virtual ~KPLoginUnbindPhoneProtocol() = default;
    virtual void onUnbindPhoneSuccessWithExpireTime(int32_t /*expireTime*/) { }
    virtual void onUnbindPhoneFailed(int /*status*/, const std::string& /*errorMessage*/, int32_t /*expireTime*/,
        int32_t /*limitTime*/)
    {
    }
    virtual void onUnbindPhoneError(const platform::NSError& /*error*/) { }
};

class KPLoginNeedAuthCodeProtocol {
public:
    virtual ~KPLoginNeedAuthCodeProtocol() = default;
    virtual void onNeedAuthCodeSuccessWithEncryptKey(const std::string& /*encryptKey*/, const KPLoginBytes& /*picData*/)
    {
    }
    virtual void onNoNeedAuthCode() { }
    virtual void onNeedAuthCodeFailed(int /*status*/, const std::string& /*errorMessage*/) { }
    virtual void onNeedAuthCodeError(const platform::NSError& /*error*/) { }
};

class KPLoginQRCodeKeyProtocol {
public:
    virtual ~KPLoginQRCodeKeyProtocol() = default;
    virtual void onQRCodeKeyScannedSuccess(const std::string& /*tips*/, const std::string& /*buttionTips*/,
        int /*type*/)
    {
    }
    virtual void onQRCodeKeyFailed(int /*status*/, const std::string& /*errorMessage*/,
        const std::string& /*qrCodeScannedTips*/, int /*type*/)
    {
    }
    virtual void onQRCodeKeyError(const platform::NSError& /*error*/) { }
};

class KPLoginQRCodeConfirmLoginProtocol {
public:
    virtual ~KPLoginQRCodeConfirmLoginProtocol() = default;
    virtual void onQRCodeConfirmLoginSuccess() { }
    virtual void onQRCodeConfirmLoginFailed(int /*status*/, const std::string& /*errorMessage*/,
        const std::string& /*tips*/, int /*type*/)
    {
    }
    virtual void onQRCodeConfirmLoginError(const platform::NSError& /*error*/) { }
};

class KPLoginQRCodeCancelLoginProtocol {
public:
    virtual ~KPLoginQRCodeCancelLoginProtocol() = default;
    virtual void onQRCodeCancelLoginSuccess() { }
    virtual void onQRCodeCancelLoginFailed(int /*status*/, const std::string& /*errorMessage*/,
        const std::string& /*tips*/, int /*type*/)
    {
    }
    virtual void onQRCodeCancelLoginError(const platform::NSError& /*error*/) { }
};
