#pragma once

// The login library's facade: the one object through which an application signs a user in. It
// is made from a client description (KPLoginCustomInfo), keeps the request state that every
// request of the library shares, the stored login read from the keychain (`keychainHelper`,
// `a2Info`, `account`), 24 weak delegate slots through which answers come back, the develop switch
// that moves every endpoint to the development server, and the busy flag that lets one guarded
// request run at a time.
//
//   auto service = KPLoginClientService::initWithCustomInfo(customInfo);
//   service->setCustomInfo(customInfo);
//   service->setIsDevelop(false);
//   service->reportOnlineType(1);
//   service->setVerificationDelegate(loginScreen);          // held weakly
//   service->loginWithAccountPasswordAuthCodeEncryptKey(account, md5, captcha, key);
//
// Operations are called on the main thread and return at once. Each answers later through its
// slot, on the main queue; a guarded operation refused because another guarded request is still
// running answers at once, on the caller's thread, with an error of code -103 ("系统繁忙，请稍后再试!").
// A slot that is empty, or whose delegate ignores the message, receives nothing.
//
// Threads: request workers write the request state, `a2Info`, `keychainHelper` and `account`
// while the main thread reads them; each is behind a lock, and readers get copies or shared
// references that later replacements do not change.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "login/KPLoginBusyFlag.h"
#include "login/KPLoginDelegateSlot.h"
#include "login/KPLoginLoginProtocols.h"
#include "login/KPLoginNTKWTokenInfo.h"
#include "login/KPLoginOtherProtocols.h"
#include "login/codec/Forward.h"
#include "login/services/KPLoginServiceContext.h"
#include "platform/foundation/NSError.h"

class KPLoginCustomInfo;
class KPLoginKeychainHelper;
class KPLoginSharedTLVInfo;
class KPLoginTGTInfo;

// Declares the getter and setter of one weak delegate slot.
#define KPLOGIN_DELEGATE_SLOT(Protocol, getter, setter)                                                                \
public:                                                                                                                \
    std::shared_ptr<Protocol> getter() const { return getter##_.get(); }                                               \
    void setter(std::weak_ptr<Protocol> delegate) { getter##_.set(std::move(delegate)); }                              \
                                                                                                                       \
private:                                                                                                               \
    KPLoginDelegateSlot<Protocol> getter##_;

class KPLoginClientService final : public KPLoginServiceContext,
                                   public std::enable_shared_from_this<KPLoginClientService> {
public:
    // Creation: the first-run rule, then the stored login, then the request state from the
    // description's values (copied once; the description itself is not kept, see setCustomInfo).
    static std::shared_ptr<KPLoginClientService> initWithCustomInfo(
        const std::shared_ptr<KPLoginCustomInfo>& customInfo);
    // The current application's one facade, made on its process's first call; later calls in that
    // process ignore their argument.
    static std::shared_ptr<KPLoginClientService> sharedLoginServiceWithCustomInfo(
        const std::shared_ptr<KPLoginCustomInfo>& customInfo);

    ~KPLoginClientService() override;
    KPLoginClientService(const KPLoginClientService&) = delete;
    KPLoginClientService& operator=(const KPLoginClientService&) = delete;

    // Password logins and captcha pictures (answers on quickLoginDelegate, verifyDelegate,
    // verificationDelegate, refreshAuthCodeDelegate, refreshRegisterAuthCodeDelegate).
    void quickLogin();
    // Sends nothing (and leaves the guard free) unless both texts are non-empty.
    void loginWithAccount(const std::optional<std::string>& account, const std::optional<std::string>& password);
    // Not guarded. Empty account or password: the stored ones are sent.
    void loginWithAccountPasswordAuthCodeEncryptKey(const std::optional<std::string>& account,
        const std::optional<std::string>& password, const std::optional<std::string>& authCode,
        const std::optional<std::string>& encryptKey);
    void refreshAuthCodeWithEncryptKey(const std::optional<std::string>& encryptKey);
    void refreshRegisterAuthCodeWithEncryptKey(const std::optional<std::string>& encryptKey);

    // Tickets and jump tokens (refreshTGTDelegate, jumpTokenDelegate, h5BackToAppDelegate).
    void refreshTGTWithA2(const std::optional<KPLoginBytes>& a2, const std::optional<std::string>& pin);
    void requestJumpToken(const std::optional<std::string>& appToH5Url);
    void H5BackToAppWithToken(const std::optional<std::string>& token);

    // Phone and SMS operations.
    void getMessagePasswordWithPhoneNumber(const std::optional<std::string>& phoneNumber);
    void registerWithPhoneNumber(const std::optional<std::string>& phoneNumber,
        const std::optional<std::string>& messagePassword);
    void verifyPhoneNumber(const std::optional<std::string>& phoneNumber, const std::optional<std::string>& authCode,
        const std::optional<std::string>& encryptKey);
    void getMessageCodeWithPhoneNumber(const std::optional<std::string>& phoneNumber);
    void verifyMessageCode(const std::optional<std::string>& code, const std::optional<std::string>& phoneNumber);
    void setLoginPassword(const std::optional<std::string>& password, const std::optional<std::string>& phoneNumber);
    void unbindPhoneNumber(const std::optional<std::string>& phoneNumber);
    void needAuthCode();

    // Social logins.
    void qhntLoginWithCode(const std::optional<std::string>& code);
    void backToAppWithToken(const std::optional<std::string>& token);
    void qhkwLoginWithOpenID(const std::optional<std::string>& openID, const std::optional<std::string>& accessToken);
    void ntLoginWithCode(const std::optional<std::string>& code);
    void kwLoginWithOpenID(const std::optional<std::string>& openID, const std::optional<std::string>& accessToken);

    // QR-code login.
    void confirmQRCodeScanned(const std::optional<std::string>& qrCodeKey);
    void confirmQRCodeLogined();
    void confirmQRCodeloginCanceled(const std::optional<std::string>& qrCodeKey);
    // The key of a QR-code login address; nothing for any other text.
    std::optional<std::string> getQRCodeKeyFromUrl(const std::optional<std::string>& url) const;

    // Removes the stored login but the account name at once, then tells the service; not guarded.
    void logout();
    // 1 launch, 2 became active, 3 entered the background; not guarded, no answer.
    void reportOnlineType(uint8_t type);
    // Decides from the stored login: 0 no user, 1 no ticket, 2 expired (logs in again with the
    // stored account and password), 3 due (refreshes the ticket), 4 valid. Sets `loginStatus`.
    void checkLogin();

    // The client description kept for the caller.
    std::shared_ptr<KPLoginCustomInfo> customInfo() const;
    void setCustomInfo(std::shared_ptr<KPLoginCustomInfo> customInfo);
    // Account of the stored login; replaced by every successful login, kept by logout.
    std::optional<std::string> account() const;
    void setAccount(std::optional<std::string> account);
    int32_t loginStatus() const { return loginStatus_.load(); }
    std::shared_ptr<KPLoginKeychainHelper> keychainHelper() const;
    void setKeychainHelper(std::shared_ptr<KPLoginKeychainHelper> keychainHelper);
    // The ticket record of the current login; updated in place by logins, replaced by logout.
    std::shared_ptr<KPLoginTGTInfo> a2Info() const;
    // Empty after creation, nothing after logout.
    std::optional<KPLoginNTKWTokenInfo> ntkwTokenInfo() const;
    void setNtkwTokenInfo(std::optional<KPLoginNTKWTokenInfo> ntkwTokenInfo);
    bool requestBlocked() const { return busyFlag_->isBlocked(); }
    bool isDevelop() const override { return isDevelop_.load(); }
    void setIsDevelop(bool isDevelop) { isDevelop_.store(isDevelop); }
    const std::shared_ptr<KPLoginSharedTLVInfo>& tlvInfo() const { return tlvInfo_; }
    const std::shared_ptr<KPLoginBusyFlag>& busyFlag() const { return busyFlag_; }

    // The busy refusal: the -103 error, sent now on this thread to the slot that answers `type`
    // (types 40 and 98 answer on no slot of their own: see the source).
    void handleErrorWithServiceType(int32_t type);

    KPLOGIN_DELEGATE_SLOT(KPLoginVerifyProtocol, verifyDelegate, setVerifyDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQuickLoginProtocol, quickLoginDelegate, setQuickLoginDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginVerificationProtocol, verificationDelegate, setVerificationDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginRefreshAuthCodeProtocol, refreshAuthCodeDelegate, setRefreshAuthCodeDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginRefreshTGTProtocol, refreshTGTDelegate, setRefreshTGTDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginJumpTokenProtocol, jumpTokenDelegate, setJumpTokenDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginGetMessagePasswordProtocol, getMessagePasswordDelegate, setGetMessagePasswordDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginRegisterPhoneProtocol, registerPhoneDelegate, setRegisterPhoneDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginVerifyCodeAndPhoneProtocol, verifyCodeAndPhoneDelegate, setVerifyCodeAndPhoneDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginGetMessageCodeProtocol, getMessageCodeDelegate, setGetMessageCodeDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginVerifyMessageCodeProtocol, verifyMessageCodeDelegate, setVerifyMessageCodeDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginSetPasswordProtocol, setPasswordDelegate, setSetPasswordDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginUnbindPhoneProtocol, unbindPhoneDelegate, setUnbindPhoneDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQHNTLoginProtocol, qhntLoginDelegate, setQhntLoginDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQHKWLoginProtocol, qhkwLoginDelegate, setQhkwLoginDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginBackToAppProtocol, backToAppDelegate, setBackToAppDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginNTLoginProtocol, ntLoginDelegate, setNtLoginDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginKWLoginProtocol, kwLoginDelegate, setKwLoginDelegate)
    // The slot's name keeps the protocol's own spelling.
    KPLOGIN_DELEGATE_SLOT(KPLoginNeedAuthCodeProtocol, needAuthCodeDeleage, setNeedAuthCodeDeleage)
    KPLOGIN_DELEGATE_SLOT(KPLoginRefreshRegisterAuthCodeProtocol, refreshRegisterAuthCodeDelegate,
        setRefreshRegisterAuthCodeDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginH5BackToAppProtocol, h5BackToAppDelegate, setH5BackToAppDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQRCodeKeyProtocol, qrCodeKeyDelegate, setQrCodeKeyDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQRCodeConfirmLoginProtocol, qrCodeConfirmLoginDelegate, setQrCodeConfirmLoginDelegate)
    KPLOGIN_DELEGATE_SLOT(KPLoginQRCodeCancelLoginProtocol, qrCodeCancelLoginDelegate, setQrCodeCancelLoginDelegate)

public:
    // The QR-code login addresses: "http://<host>/p?k=<key>".
    static constexpr char kQRCodeHost[] = "qr.account.fieldlark.test";
    // The user default that marks an installation on which the library has run.
    static constexpr char kFirstRunKey[] = "KPLoginFirstRun";
    static constexpr char kFirstRunValue[] = "KPLogin1strun";
    static constexpr char kSdkVersion[] = "1.3.0";

private:
    KPLoginClientService();

    void clearLastInstalledUserInfo();
    void initKeychain();
    void initTLVInfoWithCustomInfo(const std::shared_ptr<KPLoginCustomInfo>& customInfo);

    // Guarded start: refuses (answering on `guardType`'s slot) while busy; otherwise writes the
    // state and starts a request of `type`, which holds the flag until its answer.
    void startGuarded(int32_t guardType, int32_t type, const std::function<void(KPLoginTLVInfo&)>& write);
    // Unguarded start.
    void startUnguarded(int32_t type);
    // Starts a request of `type`; when none can be made, answers -100 on the type's slot from the
    // main queue.
    void startOrAnswer(int32_t type, std::optional<KPLoginBusyFlag::Owner> owner);
    // Starts a request of `type` holding `owner`'s mark of the busy flag, if any. Answers false
    // when no request of that type can be made.
    bool start(int32_t type, std::optional<KPLoginBusyFlag::Owner> owner);
    // Sends `error` to the error message of the slot that answers `type`, on this thread.
    void sendErrorToSlot(int32_t type, const platform::NSError& error);

    mutable std::mutex mutex_;
    std::shared_ptr<KPLoginCustomInfo> customInfo_;
    std::optional<std::string> account_;
    std::shared_ptr<KPLoginKeychainHelper> keychainHelper_;
    std::shared_ptr<KPLoginTGTInfo> a2Info_;
    std::optional<KPLoginNTKWTokenInfo> ntkwTokenInfo_;
    std::atomic<int32_t> loginStatus_ { 0 };
    std::atomic<bool> isDevelop_ { false };
    std::shared_ptr<KPLoginBusyFlag> busyFlag_ = KPLoginBusyFlag::create();
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo_;
};

#undef KPLOGIN_DELEGATE_SLOT
