/*
 * Builds the world each facade test runs in. `LoginBackendFixture` supplies the backend;
 * `DeviceSandbox` makes a fresh device current with the application installed; `makeFacade`
 * registers one shared `RecordingDelegate` in every delegate slot. The delegate turns each
 * callback into one line of text tagged with the calling thread, all under one mutex. It keeps the
 * last picture, key, jump token, URL, user information and error code aside for tests to read.
 * Tests drive the main loop with `awaitCalls`, `answerOf` or `awaitCommands` until the expected
 * messages arrive. `TearDown` waits until no facade is busy, then drops facades, sandbox and
 * backend in that order.
 */
#pragma once

// The login facade end to end: an in-process fieldlark-backend (LoginBackendFixture), a simulated
// device of the test's own (its keychain) with the application's sandbox (its user defaults),
// facades made as the application makes its one, and a delegate that records every message it
// receives in order, with the thread it arrived on.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/HangGuard.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfo.h"
#include "login/KPLoginKeychainHelper.h"
#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginSharedTLVInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "login/codec/KPLoginBase64.h"
#include "platform/device/Device.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "tests/login/LoginBackendFixture.h"
#include "tests/support/TemporaryDirectory.h"

namespace FacadeSupport {

// Every message of the protocols the tests listen on, as text: the name, then the arguments.
class RecordingDelegate : public KPLoginQuickLoginProtocol,
                          public KPLoginVerifyProtocol,
                          public KPLoginVerificationProtocol,
                          public KPLoginRefreshRegisterAuthCodeProtocol,
                          public KPLoginRefreshTGTProtocol,
                          public KPLoginJumpTokenProtocol,
                          public KPLoginH5BackToAppProtocol,
                          public KPLoginBackToAppProtocol,
                          public KPLoginNeedAuthCodeProtocol,
                          public KPLoginGetMessagePasswordProtocol,
                          public KPLoginRegisterPhoneProtocol,
                          public KPLoginVerifyCodeAndPhoneProtocol,
                          public KPLoginGetMessageCodeProtocol,
                          public KPLoginVerifyMessageCodeProtocol,
                          public KPLoginSetPasswordProtocol,
                          public KPLoginUnbindPhoneProtocol,
                          public KPLoginQHNTLoginProtocol,
                          public KPLoginQHKWLoginProtocol,
                          public KPLoginNTLoginProtocol,
                          public KPLoginKWLoginProtocol,
                          public KPLoginQRCodeKeyProtocol,
                          public KPLoginQRCodeConfirmLoginProtocol,
                          public KPLoginQRCodeCancelLoginProtocol {
public:
    // The thread id lets a test compare where each message arrived against `testThread_`.
    struct Call {
        std::string text;
        std::thread::id thread;
    };

    // Returns a copy taken under the lock, so a test can read while callbacks still arrive on
    // other threads.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& call : calls_)
            texts.push_back(call.text);
        return texts;
    }
    // The figure `awaitCalls` and `logIn` wait on.
    size_t count() const
    {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::thread::id> ids;
        for (const auto& call : calls_)
            ids.push_back(call.thread);
        return ids;
    }
    // Empties only the message list. The kept picture, keys, URL, user information and error code
    // survive until overwritten.
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Set by `picture()` and by `onVerifyCodeAndPhoneFailed`.
    KPLoginBytes lastPicture() const
    {
        std::lock_guard lock(mutex_);
        return picture_;
    }
    // Set alongside `lastPicture`, by the same two paths.
    std::string lastKey() const
    {
        std::lock_guard lock(mutex_);
        return key_;
    }
    // Filled only by `onJumpTokenSuccess`, whose recorded text leaves the token out.
    std::string lastJumpKey() const
    {
        std::lock_guard lock(mutex_);
        return jumpKey_;
    }
    std::string lastUrl() const
    {
        std::lock_guard lock(mutex_);
        return url_;
    }
    // Holds the code of the latest error callback, or 0 if none has arrived.
    long lastErrorCode() const
    {
        std::lock_guard lock(mutex_);
        return errorCode_;
    }

    // Success messages with no arguments are recorded as the bare name.
    void onQuickLoginSuccess() override { record("onQuickLoginSuccess"); }
    // Recorded through `failed`: for example, status 3 with a non-empty message gives
    // "onQuickLoginFailed(3,text)". With an empty message it gives "onQuickLoginFailed(3)".
    void onQuickLoginFailed(int status, const std::string& message) override
    {
        failed("onQuickLoginFailed", status, message);
    }
    // `this->` is needed because the parameter named `error` hides the member function of that
    // name.
    void onQuickLoginError(const platform::NSError& error) override { this->error("onQuickLoginError", error); }

    void onVerifySuccess() override { record("onVerifySuccess"); }
    void onVerifyFailed(int status, const std::string& message) override { failed("onVerifyFailed", status, message); }
    void onVerifyError(const platform::NSError& error) override { this->error("onVerifyError", error); }
    // The parameter `picture` hides the member `picture()`, hence the explicit `this->`.
    void showVerifyPicData(const KPLoginBytes& picture, const std::string& key, int status) override
    {
        this->picture("showVerifyPicData", picture, key, status);
    }
    // The limit goes in the status slot, so a 30-second limit reads "verifyLimitTime(30,text)".
    void verifyLimitTime(int limit, const std::string& message) override { failed("verifyLimitTime", limit, message); }
    void verifyRequestAuthCodeTooFast(const std::string& message) override
    {
        record("verifyRequestAuthCodeTooFast(" + message + ")");
    }

    void onVerificationSuccess() override { record("onVerificationSuccess"); }
    void onVerificationFailed(int status, const std::string& message) override
    {
        failed("onVerificationFailed", status, message);
    }
    void onVerificationError(const platform::NSError& error) override { this->error("onVerificationError", error); }
    void showVerificationPicData(const KPLoginBytes& picture, const std::string& key, int status) override
    {
        this->picture("showVerificationPicData", picture, key, status);
    }
    void verificaitonRequestAuthCodeTooFast(const std::string& message) override
    {
        record("verificaitonRequestAuthCodeTooFast(" + message + ")");
    }
    void verificationLimitTime(int limit, const std::string& message) override
    {
        failed("verificationLimitTime", limit, message);
    }
    // Token, URL and message are written verbatim here, unlike `failed`, which only notes whether
    // a message was present.
    void verificationRiskWithBindedPhone(const std::string& token, const std::string& url,
        const std::string& message) override
    {
        record("verificationRiskWithBindedPhone(" + token + "," + url + "," + message + ")");
    }
    void verificationAccountLockedFindbackPwd(const std::string& url, const std::string& message) override
    {
        record("verificationAccountLockedFindbackPwd(" + url + "," + message + ")");
    }
    void verificationJumpWithToken(const std::string& token, const std::string& url,
        const std::string& message) override
    {
        record("verificationJumpWithToken(" + token + "," + url + "," + message + ")");
    }

    // This callback has no status, so 0 is written: "onRefreshAuthCodeSuccessWithEncryptKey(0)".
    void onRefreshAuthCodeSuccessWithEncryptKey(const std::string& key, const KPLoginBytes& picture) override
    {
        this->picture("onRefreshAuthCodeSuccessWithEncryptKey", picture, key, 0);
    }
    void onRefreshAuthCodeFailed(int status, const std::string& message) override
    {
        failed("onRefreshAuthCodeFailed", status, message);
    }
    void onRefreshAuthCodeError(const platform::NSError& error) override
    {
        this->error("onRefreshAuthCodeError", error);
    }
    void refreshRequestAuthCodeTooFast(const std::string& message) override
    {
        record("refreshRequestAuthCodeTooFast(" + message + ")");
    }

    void onRefreshTGTSuccess() override { record("onRefreshTGTSuccess"); }
    void onRefreshTGTFailed(int status, const std::string& message) override
    {
        failed("onRefreshTGTFailed", status, message);
    }
    void onRefreshTGTError(const platform::NSError& error) override { this->error("onRefreshTGTError", error); }

    void onJumpTokenSuccess(const std::string& token, const std::string& url) override
    {
        {
            // The inner block releases the lock before `record()`, which locks the same
            // `std::mutex`. Locking it twice on one thread is undefined behaviour.
            std::lock_guard lock(mutex_);
            jumpKey_ = token;
            url_ = url;
        }
        record("onJumpTokenSuccess");
    }
    void onJumpTokenFailed(int status, const std::string& message) override
    {
        failed("onJumpTokenFailed", status, message);
    }
    void onJumpTokenError(const platform::NSError& error) override { this->error("onJumpTokenError", error); }

    void onH5BackToAppSuccess() override { record("onH5BackToAppSuccess"); }
    void onH5BackToAppFailed(int status, const std::string& message) override
    {
        failed("onH5BackToAppFailed", status, message);
    }
    void onH5BackToAppError(const platform::NSError& error) override { this->error("onH5BackToAppError", error); }
    void onBackToAppSuccess() override { record("onBackToAppSuccess"); }
    void onBackToAppFailed(int status, const std::string& message) override
    {
        failed("onBackToAppFailed", status, message);
    }
    void onBackToAppError(const platform::NSError& error) override { this->error("onBackToAppError", error); }

    void onNoNeedAuthCode() override { record("onNoNeedAuthCode"); }
    void onNeedAuthCodeSuccessWithEncryptKey(const std::string& key, const KPLoginBytes& picture) override
    {
        this->picture("onNeedAuthCodeSuccessWithEncryptKey", picture, key, 0);
    }
    void onNeedAuthCodeFailed(int status, const std::string& message) override
    {
        failed("onNeedAuthCodeFailed", status, message);
    }
    void onNeedAuthCodeError(const platform::NSError& error) override { this->error("onNeedAuthCodeError", error); }

    // Phone and SMS operations: times are written out, texts only as present or not.
    void onGetMessagePasswordSuccessWithExpireTime(int32_t expire) override
    {
        record("onGetMessagePasswordSuccessWithExpireTime(" + std::to_string(expire) + ")");
    }
    void onGetMessagePasswordFailed(int status, const std::string& message) override
    {
        failed("onGetMessagePasswordFailed", status, message);
    }
    void onGetMessagePasswordLimitTime(int32_t limit, const std::string& message) override
    {
        failed("onGetMessagePasswordLimitTime", limit, message);
    }
    void onGetMessagePasswordError(const platform::NSError& error) override
    {
        this->error("onGetMessagePasswordError", error);
    }
    void onRegisterPhoneSuccess() override { record("onRegisterPhoneSuccess"); }
    void onRegisterPhoneFailed(int status, const std::string& message) override
    {
        failed("onRegisterPhoneFailed", status, message);
    }
    void onRegisterPhoneError(const platform::NSError& error) override { this->error("onRegisterPhoneError", error); }
    void onVerifyCodeAndPhoneSuccess() override { record("onVerifyCodeAndPhoneSuccess"); }
    void onVerifyCodeAndPhoneFailed(int status, const std::string& message, const std::string& key,
        const KPLoginBytes& picture, int32_t expire, int32_t limit) override
    {
        {
            std::lock_guard lock(mutex_);
            picture_ = picture;
            key_ = key;
        }
        // Optional parts appear only when non-empty. For example, status 5, empty message, key
        // "k", a picture, expire 60 and limit 0 give
        // "onVerifyCodeAndPhoneFailed(5,key,picture,60,0)".
        record("onVerifyCodeAndPhoneFailed(" + std::to_string(status) + (message.empty() ? "" : ",text")
            + (key.empty() ? "" : ",key") + (picture.empty() ? "" : ",picture") + "," + std::to_string(expire) + ","
            + std::to_string(limit) + ")");
    }
    void onVerifyCodeAndPhoneError(const platform::NSError& error) override
    {
        this->error("onVerifyCodeAndPhoneError", error);
    }
    void onGetMessageCodeSuccessWithExpireTime(int32_t expire) override
    {
        record("onGetMessageCodeSuccessWithExpireTime(" + std::to_string(expire) + ")");
    }
    void onGetMessageCodeFailed(int status, const std::string& message, int32_t expire, int32_t limit) override
    {
        // Written as, for example, "onGetMessageCodeFailed(2,text,60,30)": status, message flag,
        // expire, limit.
        timed("onGetMessageCodeFailed", status, message, expire, limit);
    }
    void onGetMessageCodeError(const platform::NSError& error) override { this->error("onGetMessageCodeError", error); }
    void onVerifyMessageCodeSuccess() override { record("onVerifyMessageCodeSuccess"); }
    void onVerifyMessageCodeFailed(int status, const std::string& message) override
    {
        failed("onVerifyMessageCodeFailed", status, message);
    }
    void onVerifyMessageCodeError(const platform::NSError& error) override
    {
        this->error("onVerifyMessageCodeError", error);
    }
    void onSetPasswordSuccess() override { record("onSetPasswordSuccess"); }
    void onSetPasswordFailed(int status, const std::string& message) override
    {
        failed("onSetPasswordFailed", status, message);
    }
    void onSetPasswordError(const platform::NSError& error) override { this->error("onSetPasswordError", error); }
    void onUnbindPhoneSuccessWithExpireTime(int32_t expire) override
    {
        record("onUnbindPhoneSuccessWithExpireTime(" + std::to_string(expire) + ")");
    }
    void onUnbindPhoneFailed(int status, const std::string& message, int32_t expire, int32_t limit) override
    {
        timed("onUnbindPhoneFailed", status, message, expire, limit);
    }
    void onUnbindPhoneError(const platform::NSError& error) override { this->error("onUnbindPhoneError", error); }

    // Social logins: tokens and addresses are written out; user information is kept aside.
    void onQHNTLoginSuccess() override { record("onQHNTLoginSuccess"); }
    void onQHNTLoginFailed(int status, const std::string& message) override
    {
        failed("onQHNTLoginFailed", status, message);
    }
    // Token and URL are written out in full, so tests can match the bind address directly.
    void onQHNTJumpBind(const std::string& token, const std::string& url) override
    {
        record("onQHNTJumpBind(" + token + "," + url + ")");
    }
    void onQHNTLoginError(const platform::NSError& error) override { this->error("onQHNTLoginError", error); }
    void onQHKWLoginSuccess() override { record("onQHKWLoginSuccess"); }
    void onQHKWLoginFailed(int status, const std::string& message) override
    {
        failed("onQHKWLoginFailed", status, message);
    }
    void onQHKWJumpBind(const std::string& token, const std::string& url) override
    {
        record("onQHKWJumpBind(" + token + "," + url + ")");
    }
    void onQHKWLoginError(const platform::NSError& error) override { this->error("onQHKWLoginError", error); }
    // The user information goes to `lastUserInfo`, and only the type appears in the text, for
    // example "onNTLoginSuccess(2)".
    void onNTLoginSuccess(const std::string& userInfo, int type) override { typed("onNTLoginSuccess", userInfo, type); }
    void onNTLoginFailed(int status, const std::string& message) override
    {
        failed("onNTLoginFailed", status, message);
    }
    void onNTLoginError(const platform::NSError& error) override { this->error("onNTLoginError", error); }
    void onKWLoginSuccess(const std::string& userInfo, int type) override { typed("onKWLoginSuccess", userInfo, type); }
    void onKWLoginFailed(int status, const std::string& message) override
    {
        failed("onKWLoginFailed", status, message);
    }
    void onKWLoginError(const platform::NSError& error) override { this->error("onKWLoginError", error); }

    // QR-code login: tips and type are written out.
    void onQRCodeKeyScannedSuccess(const std::string& tips, const std::string& buttonTips, int type) override
    {
        // Tips and button tips are written verbatim, so two calls that differ only in tips record
        // different text.
        record("onQRCodeKeyScannedSuccess(" + tips + "," + buttonTips + "," + std::to_string(type) + ")");
    }
    void onQRCodeKeyFailed(int status, const std::string& message, const std::string& tips, int type) override
    {
        // For example, status 1 with a message, tips "扫码成功" and type 2 give
        // "onQRCodeKeyFailed(1,text,扫码成功,2)".
        tipped("onQRCodeKeyFailed", status, message, tips, type);
    }
    void onQRCodeKeyError(const platform::NSError& error) override { this->error("onQRCodeKeyError", error); }
    void onQRCodeConfirmLoginSuccess() override { record("onQRCodeConfirmLoginSuccess"); }
    void onQRCodeConfirmLoginFailed(int status, const std::string& message, const std::string& tips, int type) override
    {
        tipped("onQRCodeConfirmLoginFailed", status, message, tips, type);
    }
    void onQRCodeConfirmLoginError(const platform::NSError& error) override
    {
        this->error("onQRCodeConfirmLoginError", error);
    }
    void onQRCodeCancelLoginSuccess() override { record("onQRCodeCancelLoginSuccess"); }
    void onQRCodeCancelLoginFailed(int status, const std::string& message, const std::string& tips, int type) override
    {
        tipped("onQRCodeCancelLoginFailed", status, message, tips, type);
    }
    void onQRCodeCancelLoginError(const platform::NSError& error) override
    {
        this->error("onQRCodeCancelLoginError", error);
    }

    std::string lastUserInfo() const
    {
        std::lock_guard lock(mutex_);
        return userInfo_;
    }

private:
    // Every callback ends here. `calls_` therefore holds messages in the order their threads took
    // the lock, each with the id of the thread that delivered it.
    void record(std::string text)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({ std::move(text), std::this_thread::get_id() });
    }
    void failed(const char* name, int status, const std::string& message)
    {
        // ",text" marks only that a message was present, so tests need not depend on the backend's
        // wording.
        record(std::string(name) + "(" + std::to_string(status) + (message.empty() ? "" : ",text") + ")");
    }
    void error(const char* name, const platform::NSError& error)
    {
        {
            std::lock_guard lock(mutex_);
            // The code is stored first in its own locked block and then recorded, so the lock is
            // never held twice.
            errorCode_ = error.code();
        }
        record(std::string(name) + "(" + std::to_string(error.code()) + ")");
    }
    void timed(const char* name, int status, const std::string& message, int32_t expire, int32_t limit)
    {
        record(std::string(name) + "(" + std::to_string(status) + (message.empty() ? "" : ",text") + ","
            + std::to_string(expire) + "," + std::to_string(limit) + ")");
    }
    void tipped(const char* name, int status, const std::string& message, const std::string& tips, int type)
    {
        // Tips go in verbatim while the message is reduced to a presence flag.
        record(std::string(name) + "(" + std::to_string(status) + (message.empty() ? "" : ",text") + "," + tips + ","
            + std::to_string(type) + ")");
    }
    void typed(const char* name, const std::string& userInfo, int type)
    {
        {
            std::lock_guard lock(mutex_);
            userInfo_ = userInfo;
        }
        record(std::string(name) + "(" + std::to_string(type) + ")");
    }
    void picture(const char* name, const KPLoginBytes& picture, const std::string& key, int status)
    {
        {
            std::lock_guard lock(mutex_);
            picture_ = picture;
            key_ = key;
        }
        // The picture and key stay aside; only the status reaches the text.
        record(std::string(name) + "(" + std::to_string(status) + ")");
    }

    // `mutable` so the const getters can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    KPLoginBytes picture_;
    std::string key_;
    std::string jumpKey_;
    std::string url_;
    std::string userInfo_;
    // Stays 0 until an error callback arrives, and `clear()` does not reset it.
    long errorCode_ = 0;
};

// A simulated device of the test's own, current while it lives, with the application installed
// and its sandbox current: a keychain and user defaults no other test sees. `reinstall` deletes
// the application and installs it afresh; the keychain stays, as on a phone.
class DeviceSandbox {
public:
    // If the device cannot be created, construction stops early with no scope. `isReady()` then
    // reports false, which the fixture asserts on.
    DeviceSandbox()
    {
        auto device = platform::Device::create(directory_.path());
        if (!device.hasValue())
            return;
        device_ = device.value();
        platform::Device::setCurrent(device_);
        install();
    }
    // The application's scope ends before the device stops being current. `directory_`, declared
    // first, is destroyed last.
    ~DeviceSandbox()
    {
        scope_.reset();
        platform::Device::setCurrent(nullptr);
    }
    DeviceSandbox(const DeviceSandbox&) = delete;
    DeviceSandbox& operator=(const DeviceSandbox&) = delete;

    // True only when device creation, installation and context creation all succeeded.
    bool isReady() const { return scope_ != nullptr; }

    // The scope is dropped before deletion so the old context is gone first. The deletion result
    // is ignored, and a failed install afterwards leaves `isReady()` false.
    void reinstall()
    {
        scope_.reset();
        (void)device_->deleteApplication(kBundleIdentifier);
        install();
    }

    // Used both to install and delete the application and as `CFBundleIdentifier` in its bundle
    // information.
    static constexpr char kBundleIdentifier[] = "com.test.fieldlarkmgr";

private:
    // Any failed step returns without a scope, leaving the sandbox not ready.
    void install()
    {
        auto sandbox = device_->installApplication(kBundleIdentifier);
        if (!sandbox.hasValue())
            return;
        auto context = platform::ApplicationContext::create(sandbox.value(),
            platform::NSBundle::create(
                { { "CFBundleIdentifier", kBundleIdentifier }, { "CFBundleShortVersionString", "1.0.0" } }));
        if (!context.hasValue())
            return;
        // The scope keeps this context in effect until it is reset or destroyed.
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context.value());
    }

    // Declared first, so it outlives the device and scope members during destruction.
    TemporaryDirectory directory_;
    std::shared_ptr<platform::Device> device_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
};

// The client description the application hands to the library.
inline std::shared_ptr<KPLoginCustomInfo> applicationCustomInfo()
{
    // Sets the same client values as `fullRequestState` in the codec tests: app 123, "apple",
    // "8.1.2", "1.0.0", and so on.
    auto info = KPLoginCustomInfo::create();
    info->setAppID(123);
    info->setClientType("apple");
    info->setClientOSVersion("8.1.2");
    info->setAppClientVer("1.0.0");
    info->setScreen("640*1136");
    info->setAppName("FieldlarkManager");
    info->setArea("北京");
    info->setUuid("5f0c9a2e6d3b4c1a8e7f9b0d2c4a6e8f");
    return info;
}

// Every test gets its own backend, device sandbox and recorder. Facades made through `makeFacade`
// are kept until `TearDown`.
class FacadeFixture : public LoginEngineSupport::LoginBackendFixture {
protected:
    void SetUp() override
    {
        // If the backend failed to start, no sandbox is built. A fatal failure in `SetUp` stops
        // the test before its body runs.
        LoginBackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        sandbox_ = std::make_unique<DeviceSandbox>();
        ASSERT_TRUE(sandbox_->isReady());
        delegate_ = std::make_shared<RecordingDelegate>();
        // Recorded so tests can compare it against the recorder's per-message thread ids.
        testThread_ = std::this_thread::get_id();
    }

    void TearDown() override
    {
        // Requests still running finish against the backend before it stops.
        fieldlark::test::runUntil([&] {
            // A facade with a blocked request still has an exchange in flight, so waiting
            // continues until every facade is free. The result of `runUntil` is not checked.
            for (const auto& facade : facades_)
                if (facade->requestBlocked())
                    return false;
            return true;
        });
        // Facades go before the sandbox, so they are released while their device is still current.
        facades_.clear();
        sandbox_.reset();
        LoginBackendFixture::TearDown();
    }

    // A facade as the application makes it, with the recorder in every slot the tests read.
    std::shared_ptr<KPLoginClientService> makeFacade()
    {
        // The same custom info is passed at creation and again through the setter.
        auto info = applicationCustomInfo();
        auto facade = KPLoginClientService::initWithCustomInfo(info);
        facade->setCustomInfo(info);
        facade->setIsDevelop(false);
        // Every slot shares one recorder, so `calls()` interleaves messages from all operations
        // and all facades in arrival order.
        facade->setQuickLoginDelegate(delegate_);
        facade->setVerifyDelegate(delegate_);
        facade->setVerificationDelegate(delegate_);
        facade->setRefreshAuthCodeDelegate(delegate_);
        facade->setRefreshRegisterAuthCodeDelegate(delegate_);
        facade->setRefreshTGTDelegate(delegate_);
        facade->setJumpTokenDelegate(delegate_);
        facade->setH5BackToAppDelegate(delegate_);
        facade->setBackToAppDelegate(delegate_);
        facade->setNeedAuthCodeDeleage(delegate_);
        facade->setGetMessagePasswordDelegate(delegate_);
        facade->setRegisterPhoneDelegate(delegate_);
        facade->setVerifyCodeAndPhoneDelegate(delegate_);
        facade->setGetMessageCodeDelegate(delegate_);
        facade->setVerifyMessageCodeDelegate(delegate_);
        facade->setSetPasswordDelegate(delegate_);
        facade->setUnbindPhoneDelegate(delegate_);
        facade->setQhntLoginDelegate(delegate_);
        facade->setQhkwLoginDelegate(delegate_);
        facade->setNtLoginDelegate(delegate_);
        facade->setKwLoginDelegate(delegate_);
        facade->setQrCodeKeyDelegate(delegate_);
        facade->setQrCodeConfirmLoginDelegate(delegate_);
        facade->setQrCodeCancelLoginDelegate(delegate_);
        // Kept here so the facade outlives the test body and `TearDown` can wait on it.
        facades_.push_back(facade);
        return facade;
    }

    // Drives the main loop until the recorder holds `count` messages and the facade is free.
    bool awaitCalls(size_t count, const std::shared_ptr<KPLoginClientService>& facade = nullptr)
    {
        // At least `count` messages, not exactly, so extras do not stall the wait. Without a
        // facade, only the count matters.
        return fieldlark::test::runUntil(
            [&] { return delegate_->count() >= count && (!facade || !facade->requestBlocked()); });
    }

    // Runs one operation and waits for its one message, which it answers (or what came instead).
    std::string answerOf(const std::shared_ptr<KPLoginClientService>& facade,
        const std::function<void(KPLoginClientService&)>& call)
    {
        // Clearing first makes the count start from zero for this operation alone.
        delegate_->clear();
        call(*facade);
        // "no answer" is returned when `runUntil` gives up before any message arrives.
        if (!awaitCalls(1, facade))
            return "no answer";
        // Running the pending main-loop work lets a second, unexpected message show up before the
        // list is read.
        platform::RunLoop::main().runPending();
        const auto calls = delegate_->calls();
        // Exactly one message gives its text. Anything else gives the printed list, such as ["a",
        // "b"], so a mismatch shows every message.
        return calls.size() == 1 ? calls.front() : testing::PrintToString(calls);
    }

    // Drives the main loop until the number of answered command requests reaches `count`.
    bool awaitCommands(size_t count)
    {
        // Counts entries in `commandAttempts()` rather than recorder messages.
        return fieldlark::test::runUntil([&] { return commandAttempts().size() >= count; });
    }

    // Logs the demo promoter in with the login screen's operation and waits for the answer.
    void logIn(const std::shared_ptr<KPLoginClientService>& facade, const std::string& account = "demo_promoter",
        const std::string& password = "fieldlark123")
    {
        // Waits for one message more than were already recorded, so earlier messages in the same
        // test do not satisfy it.
        const size_t before = delegate_->count();
        // The password is sent as its MD5 hash, with empty auth code and captcha key.
        facade->loginWithAccountPasswordAuthCodeEncryptKey(account, KPLoginCryptHelper::md5(password), "", "");
        // A failed ASSERT here returns only from `logIn`. The caller must check
        // `HasFatalFailure()` if it should stop.
        ASSERT_TRUE(awaitCalls(before + 1, facade));
    }

    // What the delivery service answers a form call signed with this pin and ticket.
    int formCallCode(const std::string& pin, const KPLoginBytes& ticket)
    {
        backend::testing::SignedIn s;
        s.pin = pin;
        // The ticket travels as Base64 text in the signed-in record.
        s.tgt = KPLoginBase64::base64StringFromData(ticket);
        auto res = formCall("validatePztAccountRole", s);
        if (!res)
            return -1;
        // -1 stands for both "no reply" and "reply without a code".
        return backend::testing::parseJson(res->body).value("code", -1);
    }

    void forceStatus(const std::string& account, int status, int count = 1, const std::string& text = "拒绝")
    {
        // `times` is how many requests the forced status applies to. `count` defaults to 1.
        nlohmann::json body = { { "account", account }, { "status", status }, { "times", count } };
        // An empty text leaves `errorMessage` out of the body entirely.
        if (!text.empty())
            body["errorMessage"] = text;
        const auto reply = control("POST", "/control/account/status", body);
        // On failure the whole control reply is printed.
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // Held by pointer so it can be built after the backend's `SetUp` and destroyed before its
    // `TearDown`.
    std::unique_ptr<DeviceSandbox> sandbox_;
    std::shared_ptr<RecordingDelegate> delegate_;
    std::vector<std::shared_ptr<KPLoginClientService>> facades_;
    std::thread::id testThread_;
};

} // namespace FacadeSupport
