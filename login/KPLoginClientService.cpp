/*
 * Builds the login facade and turns each public operation into one request. Creation runs in a
 * fixed order: first-run cleanup, then loading the stored login, then filling the shared request
 * state from the device, the keychain store and the client description. Most operations go through
 * startGuarded, which takes the busy flag, writes its inputs into the shared request state, and
 * starts a request of its command type. When the flag is taken, the operation is refused on the
 * slot of its guard type. A type with no request class is answered with an error later, from the
 * main queue. Every error reaches a delegate through sendErrorToSlot, which maps each command type
 * to one slot.
 */
#include "login/KPLoginClientService.h"

#include <functional>
#include <random>

#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginCustomInfoHelper.h"
#include "login/KPLoginError.h"
#include "login/KPLoginKeychainHelper.h"
#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginSharedTLVInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "login/services/KPLoginServiceBase.h"
#include "login/services/KPLoginServiceFactory.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"

namespace {

bool isFilled(const std::optional<std::string>& text) { return text && !text->empty(); }

// The sequence number of one facade: random, fixed for the facade's life.
int32_t drawSequenceNumber()
{
    std::random_device device;
    // The modulo maps only 0xFFFFFFFF to 0, so the unsigned value lies in 0..0xFFFFFFFE. The cast
    // to int32_t then makes the upper half negative, so 0x80000000 becomes INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(device()) % 0xFFFFFFFFu);
}

} // namespace

KPLoginClientService::KPLoginClientService() = default;
KPLoginClientService::~KPLoginClientService() = default;

std::shared_ptr<KPLoginClientService> KPLoginClientService::initWithCustomInfo(
    const std::shared_ptr<KPLoginCustomInfo>& customInfo)
{
    // The constructor is private, so every facade is owned by a shared_ptr from the start; start
    // and reportOnlineType rely on this when they call shared_from_this.
    std::shared_ptr<KPLoginClientService> service(new KPLoginClientService());
    // Must run before initKeychain, so that on a first run the keychain helper reads a store that
    // has already been emptied.
    service->clearLastInstalledUserInfo();
    service->initKeychain();
    // Needs initKeychain to have run first: it dereferences the ticket record that initKeychain
    // stores.
    service->initTLVInfoWithCustomInfo(customInfo);
    return service;
}

std::shared_ptr<KPLoginClientService> KPLoginClientService::sharedLoginServiceWithCustomInfo(
    const std::shared_ptr<KPLoginCustomInfo>& customInfo)
{
    // The factory lambda captures the argument by reference.
    return platform::ApplicationContext::current()->shared<KPLoginClientService>(
        [&] { return initWithCustomInfo(customInfo); });
}

void KPLoginClientService::clearLastInstalledUserInfo()
{
    // Keychain items outlive the application: a login left by an earlier installation goes.
    auto defaults = platform::NSUserDefaults::standardUserDefaults();
    // Any stored value counts as the marker; its content is not compared with kFirstRunValue.
    if (defaults->objectForKey(kFirstRunKey))
        return;
    KPLoginSSKeychainHelper::removeAll();
    // The marker is written only after the removal, so the cleanup runs once for each fresh
    // defaults store.
    defaults->setObject(nlohmann::json(kFirstRunValue), kFirstRunKey);
    defaults->synchronize();
}

void KPLoginClientService::initKeychain()
{
    // The helper is built and the ticket is read before the lock is taken, so the keychain reads
    // do not hold mutex_.
    auto helper = KPLoginKeychainHelper::create();
    auto tgt = helper->getTGTInfo();
    std::lock_guard lock(mutex_);
    keychainHelper_ = std::move(helper);
    a2Info_ = std::move(tgt);
    // Set to an empty record rather than nothing; logout sets it to nothing.
    ntkwTokenInfo_ = KPLoginNTKWTokenInfo();
}

void KPLoginClientService::initTLVInfoWithCustomInfo(const std::shared_ptr<KPLoginCustomInfo>& customInfo)
{
    // A null description falls back to a default-constructed one. The copy is used only here and
    // is not stored in customInfo_, so customInfo() stays null until setCustomInfo.
    const KPLoginCustomInfo description = customInfo ? *customInfo : KPLoginCustomInfo();
    const std::optional<std::string> storedAccount = KPLoginSSKeychainHelper::getAccount();
    const std::shared_ptr<KPLoginTGTInfo> tgt = a2Info();

    KPLoginTLVInfo info;
    info.setUid(0);
    info.setPartion(0);
    info.setClientIP(0);
    info.setSeq(drawSequenceNumber());
    info.setHeaderVersion(0x0111);
    // The same stored account goes into the request state and, at the end, into account_.
    info.setAccount(storedAccount);
    info.setPassword(KPLoginSSKeychainHelper::getPassword());
    info.setGuidVersion(2);
    info.setTerminalType(2);
    info.setOsVer(static_cast<int32_t>(
        KPLoginCustomInfoHelper::getIntFromString(platform::UIDevice::currentDevice().systemVersion(), ".")));
    info.setGuid(KPLoginSSKeychainHelper::getGUID());
    info.setDbBufVer(2);
    info.setGetSig(3);
    info.setNetworkType(KPLoginCustomInfoHelper::getNetworkType());
    info.setSdkVersion(std::string(kSdkVersion));
    info.setRefreshAuthCode(false);
    // The ticket and pin come from the record loaded by initKeychain, so a stored login is sent
    // without the caller passing it.
    info.setTgtA2(tgt->a2());
    info.setPin(tgt->pin());
    info.setAppID(description.appID());
    info.setClientType(description.clientType());
    info.setClientOSVersion(description.clientOSVersion());
    info.setAppClientVer(description.appClientVer());
    info.setScreen(description.screen());
    info.setAppName(description.appName());
    info.setArea(description.area());
    info.setUuid(description.uuid());
    tlvInfo_ = KPLoginSharedTLVInfo::create(std::move(info));
    setAccount(storedAccount);
}

// MARK: - Starting requests

bool KPLoginClientService::start(int32_t type, std::optional<KPLoginBusyFlag::Owner> owner)
{
    // The factory answers null when it has no request class for the type. Every request built here
    // shares the one tlvInfo_.
    std::shared_ptr<KPLoginServiceBase> request = KPLoginServiceFactory::serviceWithType(type, tlvInfo_);
    if (!request) {
        if (owner)
            busyFlag_->clear(*owner);
        return false;
    }
    if (owner)
        request->holdRequestBlock(busyFlag_, *owner);
    request->serviceWithService(shared_from_this());
    return true;
}

void KPLoginClientService::startGuarded(int32_t guardType, int32_t type,
    const std::function<void(KPLoginTLVInfo&)>& write)
{
    // tryBlock yields an owner only when no guarded request holds the flag. That owner is what
    // later clears the flag or hands it to the request.
    const std::optional<KPLoginBusyFlag::Owner> owner = busyFlag_->tryBlock();
    if (!owner) {
        // The refusal leaves the request state untouched, so the running request's inputs are not
        // overwritten.
        handleErrorWithServiceType(guardType);
        return;
    }
    // State is written only after the guard is won, and under the shared state's own update.
    tlvInfo_->update(write);
    startOrAnswer(type, owner);
}

void KPLoginClientService::startUnguarded(int32_t type) { startOrAnswer(type, std::nullopt); }

void KPLoginClientService::startOrAnswer(int32_t type, std::optional<KPLoginBusyFlag::Owner> owner)
{
    if (start(type, owner))
        return;
    // No request class for the type: the caller still hears of it, like any request that could
    // not be built, and never waits for an answer that cannot come.
    auto self = shared_from_this();
    // Capturing self keeps the facade alive until the queued error is delivered. The caller
    // therefore always gets its answer asynchronously, as it does for a request that runs.
    platform::DispatchQueue::mainQueue()->async(
        [self, type] { self->sendErrorToSlot(type, KPLoginError::errorWithCode(KPLoginErrorRequestNotBuilt)); });
}

// MARK: - Password logins and captcha pictures

void KPLoginClientService::quickLogin()
{
    startGuarded(36, 36, [](KPLoginTLVInfo& info) { info.setRefreshAuthCode(false); });
}

void KPLoginClientService::loginWithAccount(const std::optional<std::string>& account,
    const std::optional<std::string>& password)
{
    // The guard is taken before the inputs are checked, so a busy facade refuses even empty input.
    const std::optional<KPLoginBusyFlag::Owner> owner = busyFlag_->tryBlock();
    if (!owner) {
        handleErrorWithServiceType(37);
        return;
    }
    if (!isFilled(account) || !isFilled(password)) {
        // Empty input is dropped silently: the flag is released, and no slot hears anything.
        busyFlag_->clear(*owner);
        return;
    }
    tlvInfo_->update([&](KPLoginTLVInfo& info) {
        info.setAccount(account);
        info.setPassword(password);
        // A captcha and key left from an earlier attempt are cleared, so a plain password login
        // never sends them.
        info.setAuthCode(std::nullopt);
        info.setEncryptKey(std::nullopt);
        info.setRefreshAuthCode(false);
    });
    startOrAnswer(37, owner);
}

void KPLoginClientService::loginWithAccountPasswordAuthCodeEncryptKey(const std::optional<std::string>& account,
    const std::optional<std::string>& password, const std::optional<std::string>& authCode,
    const std::optional<std::string>& encryptKey)
{
    tlvInfo_->update([&](KPLoginTLVInfo& info) {
        // An empty or missing account or password keeps the value already in the state. The
        // captcha and key below are always overwritten, even with nothing.
        if (isFilled(account))
            info.setAccount(account);
        if (isFilled(password))
            info.setPassword(password);
        info.setAuthCode(authCode);
        info.setEncryptKey(encryptKey);
        info.setRefreshAuthCode(false);
    });
    // Type 38 starts without the busy flag, so it runs even while a guarded request is in flight.
    startUnguarded(38);
}

void KPLoginClientService::refreshAuthCodeWithEncryptKey(const std::optional<std::string>& encryptKey)
{
    startGuarded(39, 39, [&](KPLoginTLVInfo& info) {
        info.setEncryptKey(encryptKey);
        info.setRefreshAuthCode(true);
    });
}

void KPLoginClientService::refreshRegisterAuthCodeWithEncryptKey(const std::optional<std::string>& encryptKey)
{
    // Refused under 39 but starts type 40. When busy, the -103 error goes to
    // refreshAuthCodeDelegate, and refreshRegisterAuthCodeDelegate hears nothing.
    startGuarded(39, 40, [&](KPLoginTLVInfo& info) {
        info.setEncryptKey(encryptKey);
        info.setRefreshAuthCode(true);
    });
}

// MARK: - Tickets and jump tokens

void KPLoginClientService::refreshTGTWithA2(const std::optional<KPLoginBytes>& a2,
    const std::optional<std::string>& pin)
{
    startGuarded(50, 50, [&](KPLoginTLVInfo& info) {
        // An empty ticket or pin keeps the one already in the state; checkLogin relies on this
        // when it passes nothing.
        if (a2 && !a2->empty())
            info.setTgtA2(a2);
        if (isFilled(pin))
            info.setPin(pin);
        info.setRefreshAuthCode(false);
    });
}

void KPLoginClientService::requestJumpToken(const std::optional<std::string>& appToH5Url)
{
    startGuarded(41, 41, [&](KPLoginTLVInfo& info) { info.setAppToH5Url(appToH5Url); });
}

void KPLoginClientService::H5BackToAppWithToken(const std::optional<std::string>& token)
{
    // Refused under 84, so a busy refusal reaches backToAppDelegate; a started type 98 answers on
    // h5BackToAppDelegate.
    startGuarded(84, 98, [&](KPLoginTLVInfo& info) { info.setToken(token); });
}

std::optional<std::string> KPLoginClientService::getQRCodeKeyFromUrl(const std::optional<std::string>& url) const
{
    const std::string prefix = std::string("http://") + kQRCodeHost + "/p?k=";
    if (!url || !url->starts_with(prefix))
        return std::nullopt;
    // A text equal to the prefix yields an empty key, not nothing.
    return url->substr(prefix.size());
}

// MARK: - Logout, reports, login check

void KPLoginClientService::logout()
{
    // The store is emptied before the new helper is made, so the helper sees the emptied store.
    KPLoginSSKeychainHelper::removeAllButAccount();
    auto helper = KPLoginKeychainHelper::create();
    {
        std::lock_guard lock(mutex_);
        keychainHelper_ = std::move(helper);
        // A fresh record replaces the old one; references taken earlier from a2Info() keep the old
        // ticket.
        a2Info_ = KPLoginTGTInfo::create();
        ntkwTokenInfo_.reset();
    }
    // The request carries the ticket and pin still in the request state; its answer clears them.
    start(51, std::nullopt);
}

void KPLoginClientService::reportOnlineType(uint8_t type)
{
    // The report encodes from its own copy of the state: its frame is built later, on a worker,
    // and a report asked for meanwhile (launch, then becoming active) must not change its type.
    KPLoginTLVInfo reported;
    // The type is also written into the shared state. The copy is taken inside the same update, so
    // it matches what was written.
    tlvInfo_->update([&](KPLoginTLVInfo& info) {
        info.setReportType(type);
        reported = info;
    });
    // A null factory result is dropped without any answer; the busy flag is never touched.
    if (auto request = KPLoginServiceFactory::serviceWithType(2, KPLoginSharedTLVInfo::create(std::move(reported))))
        request->serviceWithService(shared_from_this());
}

void KPLoginClientService::checkLogin()
{
    // The checks run in order: user, then ticket, then expiry, then refresh. An expired ticket
    // therefore logs in again and is never refreshed.
    const std::shared_ptr<KPLoginKeychainHelper> helper = keychainHelper();
    if (!helper->existUser()) {
        loginStatus_ = 0;
    } else if (!helper->existA2()) {
        loginStatus_ = 1;
    } else if (helper->a2Expired()) {
        // All arguments are nothing, so the stored account and password are sent with the captcha
        // and key cleared. The request is unguarded.
        loginWithAccountPasswordAuthCodeEncryptKey(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        loginStatus_ = 2;
    } else if (helper->a2NeedRefresh()) {
        const std::shared_ptr<KPLoginTGTInfo> tgt = a2Info();
        // The stored ticket is written here, without the guard. If refreshTGTWithA2 is then
        // refused as busy, this write stays and the refresh slot gets -103.
        tlvInfo_->update([&](KPLoginTLVInfo& info) {
            info.setTgtA2(tgt->a2());
            info.setPin(tgt->pin());
            info.setRefreshAuthCode(false);
        });
        refreshTGTWithA2(std::nullopt, std::nullopt);
        // The status is set whatever the started request does, including a refusal.
        loginStatus_ = 3;
    } else {
        loginStatus_ = 4;
    }
}

// MARK: - Busy refusal

void KPLoginClientService::handleErrorWithServiceType(int32_t type)
{
    // The registration captcha and the web back-to-app login have no refusal slot of their own;
    // their operations are refused under types 39 and 84.
    if (type == 40 || type == 98)
        return;
    // Sent on the caller's thread, unlike the queued error of startOrAnswer.
    sendErrorToSlot(type, KPLoginError::errorWithCode(KPLoginErrorBusy));
}

void KPLoginClientService::sendErrorToSlot(int32_t type, const platform::NSError& error)
{
    // The slot getter yields a shared pointer that is null once the weak delegate has gone; then
    // nothing is sent.
    auto send = [&](auto delegate, auto method) {
        if (delegate)
            ((*delegate).*method)(error);
    };
    switch (type) {
    case 36:
        send(quickLoginDelegate(), &KPLoginQuickLoginProtocol::onQuickLoginError);
        break;
    case 37:
        send(verifyDelegate(), &KPLoginVerifyProtocol::onVerifyError);
        break;
    case 38:
        send(verificationDelegate(), &KPLoginVerificationProtocol::onVerificationError);
        break;
    case 39:
        send(refreshAuthCodeDelegate(), &KPLoginRefreshAuthCodeProtocol::onRefreshAuthCodeError);
        break;
    case 40:
        send(refreshRegisterAuthCodeDelegate(), &KPLoginRefreshAuthCodeProtocol::onRefreshAuthCodeError);
        break;
    case 41:
        send(jumpTokenDelegate(), &KPLoginJumpTokenProtocol::onJumpTokenError);
        break;
    case 50:
        send(refreshTGTDelegate(), &KPLoginRefreshTGTProtocol::onRefreshTGTError);
        break;
    case 65:
        send(getMessagePasswordDelegate(), &KPLoginGetMessagePasswordProtocol::onGetMessagePasswordError);
        break;
    case 66:
        send(registerPhoneDelegate(), &KPLoginRegisterPhoneProtocol::onRegisterPhoneError);
        break;
    case 67:
        send(verifyCodeAndPhoneDelegate(), &KPLoginVerifyCodeAndPhoneProtocol::onVerifyCodeAndPhoneError);
        break;
    case 68:
        send(getMessageCodeDelegate(), &KPLoginGetMessageCodeProtocol::onGetMessageCodeError);
        break;
    case 69:
        send(verifyMessageCodeDelegate(), &KPLoginVerifyMessageCodeProtocol::onVerifyMessageCodeError);
        break;
    case 70:
        send(setPasswordDelegate(), &KPLoginSetPasswordProtocol::onSetPasswordError);
        break;
    case 71:
        send(unbindPhoneDelegate(), &KPLoginUnbindPhoneProtocol::onUnbindPhoneError);
        break;
    case 72:
        send(needAuthCodeDeleage(), &KPLoginNeedAuthCodeProtocol::onNeedAuthCodeError);
        break;
    case 81:
        send(qhntLoginDelegate(), &KPLoginQHNTLoginProtocol::onQHNTLoginError);
        break;
    case 84:
        send(backToAppDelegate(), &KPLoginBackToAppProtocol::onBackToAppError);
        break;
    case 87:
        send(qhkwLoginDelegate(), &KPLoginQHKWLoginProtocol::onQHKWLoginError);
        break;
    case 88:
        send(ntLoginDelegate(), &KPLoginNTLoginProtocol::onNTLoginError);
        break;
    case 89:
        send(kwLoginDelegate(), &KPLoginKWLoginProtocol::onKWLoginError);
        break;
    case 96:
        send(qrCodeKeyDelegate(), &KPLoginQRCodeKeyProtocol::onQRCodeKeyError);
        break;
    case 97:
        send(qrCodeConfirmLoginDelegate(), &KPLoginQRCodeConfirmLoginProtocol::onQRCodeConfirmLoginError);
        break;
    case 98:
        send(h5BackToAppDelegate(), &KPLoginH5BackToAppProtocol::onH5BackToAppError);
        break;
    case 99:
        send(qrCodeCancelLoginDelegate(), &KPLoginQRCodeCancelLoginProtocol::onQRCodeCancelLoginError);
        break;
    // Types with no slot here, such as 2 and 51, are never answered.
    default:
        break;
    }
}

// MARK: - Properties

std::shared_ptr<KPLoginCustomInfo> KPLoginClientService::customInfo() const
{
    // Each getter returns a copy taken under mutex_, so a later setter does not change what a
    // caller already holds.
    std::lock_guard lock(mutex_);
    return customInfo_;
}

void KPLoginClientService::setCustomInfo(std::shared_ptr<KPLoginCustomInfo> customInfo)
{
    std::lock_guard lock(mutex_);
    customInfo_ = std::move(customInfo);
}

std::optional<std::string> KPLoginClientService::account() const
{
    std::lock_guard lock(mutex_);
    return account_;
}

void KPLoginClientService::setAccount(std::optional<std::string> account)
{
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
}

std::shared_ptr<KPLoginKeychainHelper> KPLoginClientService::keychainHelper() const
{
    std::lock_guard lock(mutex_);
    return keychainHelper_;
}

void KPLoginClientService::setKeychainHelper(std::shared_ptr<KPLoginKeychainHelper> keychainHelper)
{
    std::lock_guard lock(mutex_);
    keychainHelper_ = std::move(keychainHelper);
}

std::shared_ptr<KPLoginTGTInfo> KPLoginClientService::a2Info() const
{
    std::lock_guard lock(mutex_);
    return a2Info_;
}

std::optional<KPLoginNTKWTokenInfo> KPLoginClientService::ntkwTokenInfo() const
{
    std::lock_guard lock(mutex_);
    return ntkwTokenInfo_;
}

void KPLoginClientService::setNtkwTokenInfo(std::optional<KPLoginNTKWTokenInfo> ntkwTokenInfo)
{
    std::lock_guard lock(mutex_);
    ntkwTokenInfo_ = std::move(ntkwTokenInfo);
}
