// The facade's busy guard: which slot hears a refusal, that every way a guarded request can end
// frees the guard, and a run of guarded and unguarded calls from several threads.

#include "tests/login/facade/FacadeFixture.h"

#include <atomic>
#include <functional>
#include <thread>

#include "harness/HangGuard.h"
#include "login/codec/KPLoginCryptHelper.h"

namespace {

using FacadeSupport::FacadeFixture;
using FacadeSupport::RecordingDelegate;

// The fixture adds only holdGuard; each test builds its own facade through makeFacade and listens
// through the fixture's delegate_.
class FacadeGuardTest : public FacadeFixture {
protected:
    // Starts a jump token whose answer the service holds back until `releaseHeld`, so the guard
    // stays taken; answers the held fault's id.
    int64_t holdGuard(const std::shared_ptr<KPLoginClientService>& facade)
    {
        // The hold matches mainCmd 2 / subCmd 9 once ("times" 1), the pair the jump-token tests
        // also address. The returned id is what releaseHeld takes at the end of the refusal test.
        const int64_t held = holdRequests({ { "mainCmd", 2 }, { "subCmd", 9 }, { "times", 1 } }, true);
        facade->requestJumpToken("{\"to\":\"/wallet\"}");
        // EXPECT rather than ASSERT, so a failed check still returns the id and the caller can
        // release the held answer.
        EXPECT_TRUE(facade->requestBlocked());
        return held;
    }
};

TEST_F(FacadeGuardTest, RefusalReachesTheSlotOfItsOperationAtOnce)
{
    auto facade = makeFacade();
    // A second recorder, apart from delegate_, so a message that reaches either of the two slots
    // set below shows as a nonzero count.
    auto other = std::make_shared<RecordingDelegate>();
    // The two operations without a refusal slot of their own: their own slots must stay silent.
    facade->setRefreshRegisterAuthCodeDelegate(other);
    facade->setH5BackToAppDelegate(other);
    // From here on, until releaseHeld, every guarded call meets the taken guard.
    const int64_t held = holdGuard(facade);
    // ASSERT here stops the test, because every case below depends on the guard being taken and
    // holdGuard only uses EXPECT.
    ASSERT_TRUE(facade->requestBlocked());

    // An empty calls list marks an unguarded operation: while the guard is held, it must emit
    // nothing synchronously.
    struct Case {
        const char* name;
        std::function<void(KPLoginClientService&)> call;
        std::vector<std::string> calls;
    };
    // Every guarded case is refused with -103. The registration captcha and the web back-to-app
    // calls answer on delegate_'s refresh and back-to-app slots, which is why `other`, set on
    // their own slots, must stay at zero.
    const Case cases[] = {
        { "quick login", [](auto& f) { f.quickLogin(); }, { "onQuickLoginError(-103)" } },
        { "password login", [](auto& f) { f.loginWithAccount("demo_promoter", "x"); }, { "onVerifyError(-103)" } },
        { "empty password login is refused too", [](auto& f) { f.loginWithAccount("", ""); },
            { "onVerifyError(-103)" } },
        { "captcha refresh", [](auto& f) { f.refreshAuthCodeWithEncryptKey("k"); },
            { "onRefreshAuthCodeError(-103)" } },
        { "registration captcha answers on the refresh slot",
            [](auto& f) { f.refreshRegisterAuthCodeWithEncryptKey("k"); }, { "onRefreshAuthCodeError(-103)" } },
        { "ticket refresh", [](auto& f) { f.refreshTGTWithA2(KPLoginBytes { 1 }, "p"); },
            { "onRefreshTGTError(-103)" } },
        { "jump token", [](auto& f) { f.requestJumpToken("{}"); }, { "onJumpTokenError(-103)" } },
        { "web back-to-app answers on the back-to-app slot", [](auto& f) { f.H5BackToAppWithToken("t"); },
            { "onBackToAppError(-103)" } },
        { "need captcha", [](auto& f) { f.needAuthCode(); }, { "onNeedAuthCodeError(-103)" } },
        { "SMS password", [](auto& f) { f.getMessagePasswordWithPhoneNumber("13900001111"); },
            { "onGetMessagePasswordError(-103)" } },
        { "register", [](auto& f) { f.registerWithPhoneNumber("13900001111", "1"); },
            { "onRegisterPhoneError(-103)" } },
        { "verify phone", [](auto& f) { f.verifyPhoneNumber("13900001111", "", ""); },
            { "onVerifyCodeAndPhoneError(-103)" } },
        { "SMS code", [](auto& f) { f.getMessageCodeWithPhoneNumber("13900001111"); },
            { "onGetMessageCodeError(-103)" } },
        { "verify code", [](auto& f) { f.verifyMessageCode("1", "13900001111"); },
            { "onVerifyMessageCodeError(-103)" } },
        { "set password", [](auto& f) { f.setLoginPassword("p", "13900001111"); }, { "onSetPasswordError(-103)" } },
        { "unbind", [](auto& f) { f.unbindPhoneNumber("13900001111"); }, { "onUnbindPhoneError(-103)" } },
        { "QHNT login", [](auto& f) { f.qhntLoginWithCode("c"); }, { "onQHNTLoginError(-103)" } },
        { "back to app", [](auto& f) { f.backToAppWithToken("t"); }, { "onBackToAppError(-103)" } },
        { "QHKW login", [](auto& f) { f.qhkwLoginWithOpenID("o", "t"); }, { "onQHKWLoginError(-103)" } },
        { "NT login", [](auto& f) { f.ntLoginWithCode("c"); }, { "onNTLoginError(-103)" } },
        { "KW login", [](auto& f) { f.kwLoginWithOpenID("o", "t"); }, { "onKWLoginError(-103)" } },
        { "QR scan", [](auto& f) { f.confirmQRCodeScanned("k"); }, { "onQRCodeKeyError(-103)" } },
        { "QR confirm", [](auto& f) { f.confirmQRCodeLogined(); }, { "onQRCodeConfirmLoginError(-103)" } },
        { "QR cancel", [](auto& f) { f.confirmQRCodeloginCanceled("k"); }, { "onQRCodeCancelLoginError(-103)" } },
        { "login with captcha answer is not guarded",
            [](auto& f) { f.loginWithAccountPasswordAuthCodeEncryptKey("", "", "", ""); }, {} },
        { "online report is not guarded", [](auto& f) { f.reportOnlineType(2); }, {} },
    };
    // Taken after holdGuard, so whatever the held jump request itself wrote is part of the
    // baseline, and only writes made by the refused calls would differ.
    const KPLoginTLVInfo before = facade->tlvInfo()->snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so calls() holds only this case's messages.
        delegate_->clear();
        c.call(*facade);
        // Synchronously, on this thread, before the main loop has run.
        EXPECT_EQ(delegate_->calls(), c.calls);
        // Each recorded message ran on testThread_, and it was checked before any loop ran, so the
        // refusal happened inside the call itself.
        for (const auto& thread : delegate_->threads())
            EXPECT_EQ(thread, testThread_);
        EXPECT_EQ(other->count(), 0u);
    }
    // Refused operations wrote none of their inputs.
    const KPLoginTLVInfo after = facade->tlvInfo()->snapshot();
    // These stored fields must match their pre-loop values after all the refused calls.
    EXPECT_EQ(after.appToH5Url(), before.appToH5Url());
    EXPECT_EQ(after.tgtA2(), before.tgtA2());
    EXPECT_EQ(after.phoneNumber(), before.phoneNumber());
    EXPECT_EQ(after.ntCode(), before.ntCode());
    EXPECT_EQ(after.qrCodeKey(), before.qrCodeKey());

    // A refusal for an empty slot reaches nobody.
    facade->setQuickLoginDelegate({});
    delegate_->clear();
    // With the slot emptied, the refusal goes nowhere: delegate_, still set on other slots,
    // receives nothing in its place.
    facade->quickLogin();
    EXPECT_EQ(delegate_->count(), 0u);
    // Letting the held answer through ends the jump request; the wait below then confirms that
    // this path also frees the guard.
    releaseHeld(held, true);
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return !facade->requestBlocked(); }));
}

TEST_F(FacadeGuardTest, EveryWayAGuardedRequestEndsFreesTheGuard)
{
    auto facade = makeFacade();
    // A login comes first because after each case a jump token must succeed; the jump-token tests
    // show that without pin and ticket it fails with 11.
    logIn(facade);
    // prepare arms a one-shot server fault before the call. An empty calls list means the request
    // must end with no delegate message at all.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(KPLoginClientService&)> call;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "captcha due without a picture",
            [this] {
                // A captcha-due status carrying a key but no picture must end as
                // onNeedAuthCodeError(-102).
                accountFault(
                    { { "mainCmd", 4 }, { "subCmd", 8 }, { "status", 3 }, { "encryptKey", "k" }, { "times", 1 } });
            },
            [](auto& f) { f.needAuthCode(); }, { "onNeedAuthCodeError(-102)" } },
        { "empty login", [] {}, [](auto& f) { f.loginWithAccount("demo_promoter", ""); }, {} },
        { "refusal",
            [this] {
                // Status 20 on 3/2 reaches the delegate as onRefreshTGTFailed with that status.
                accountFault({ { "mainCmd", 3 }, { "subCmd", 2 }, { "status", 20 }, { "times", 1 } });
            },
            [](auto& f) { f.refreshTGTWithA2(std::nullopt, std::nullopt); }, { "onRefreshTGTFailed(20,text)" } },
        { "bad answer",
            [this] {
                // An undecodable answer body must end as onJumpTokenError(-102).
                accountFault({ { "mainCmd", 2 }, { "subCmd", 9 }, { "fault", "garbageBase64" }, { "times", 1 } });
            },
            [](auto& f) { f.requestJumpToken("{\"to\":\"/wallet\"}"); }, { "onJumpTokenError(-102)" } },
        { "refusal without text: no outcome",
            [this] {
                accountFault({ { "mainCmd", 2 }, { "subCmd", 12 }, { "status", 20 }, { "times", 1 } });
                // Dropping type 3 from the 2/12 answer gives the refusal without text that the
                // case name describes. The facade then emits nothing, yet it must still free the
                // guard.
                control("POST", "/control/account/omit", { { "mainCmd", 2 }, { "subCmd", 12 }, { "types", { 3 } } });
            },
            [](auto& f) { f.H5BackToAppWithToken("t"); }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The count is taken before the call, so awaitCommands(sent + 1) waits for exactly this
        // case's request.
        const size_t sent = commandAttempts().size();
        delegate_->clear();
        c.call(*facade);
        // Cases with messages wait for them. Silent cases wait instead for their command to reach
        // the server, except "empty login", which sends nothing; that case is matched by its name,
        // so renaming it changes the branch.
        if (!c.calls.empty()) {
            ASSERT_TRUE(awaitCalls(c.calls.size(), facade));
        } else if (std::string(c.name) != "empty login") {
            ASSERT_TRUE(awaitCommands(sent + 1));
        }
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return !facade->requestBlocked(); }));
        // Flushing the main queue makes any extra or late message show up in the comparison below.
        platform::RunLoop::main().runPending();
        EXPECT_EQ(delegate_->calls(), c.calls);
        // The next guarded operation is not refused.
        delegate_->clear();
        facade->requestJumpToken("{\"to\":\"/wallet\"}");
        // A count of zero right after the call means no synchronous -103, so the guard really is
        // free.
        EXPECT_EQ(delegate_->count(), 0u);
        ASSERT_TRUE(awaitCalls(1, facade));
        EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onJumpTokenSuccess" }));
    }
}

TEST_F(FacadeGuardTest, GuardedAndUnguardedCallsFromSeveralThreads)
{
    auto facade = makeFacade();
    logIn(facade);
    delegate_->clear();
    // 4 threads × 3 rounds give 12 delegate-reaching calls. Even threads 0 and 2 make 6 jump
    // requests, and odd threads 1 and 3 make 6 captcha logins.
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    std::atomic<int> started { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread bumps `started`, then spins until all 4 have started, so their calls
        // overlap.
        threads.emplace_back([&, t] {
            ++started;
            while (started.load() < kThreads) { }
            for (int round = 0; round < kRounds; ++round) {
                if (t % 2 == 0) {
                    facade->requestJumpToken("{\"to\":\"/wallet\"}");
                    // Unguarded and silent on the delegate, so it adds nothing to the expected
                    // count.
                    facade->reportOnlineType(2);
                } else {
                    // Unguarded. The counts below expect each of these 6 calls to end in
                    // onVerificationSuccess.
                    facade->loginWithAccountPasswordAuthCodeEncryptKey("", "", "", "");
                    (void)facade->a2Info()->pin();
                    (void)facade->account();
                    (void)facade->keychainHelper()->existA2();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each call ends in exactly one message: an answer, or a refusal at once.
    const size_t expected = kThreads * kRounds;
    // On a timeout the recorded calls are printed, to show which outcomes were missing.
    ASSERT_TRUE(awaitCalls(expected, facade)) << testing::PrintToString(delegate_->calls());
    platform::RunLoop::main().runPending();
    size_t jumps = 0;
    size_t logins = 0;
    for (const auto& call : delegate_->calls()) {
        // A jump counts whether it succeeded or was refused with -103 because another thread held
        // the guard; either way there is one message per request.
        jumps += call.starts_with("onJumpToken");
        logins += call == "onVerificationSuccess";
    }
    // 6 and 6, half of the 12 each, for the even and the odd threads.
    EXPECT_EQ(jumps, expected / 2);
    EXPECT_EQ(logins, expected / 2);
    EXPECT_FALSE(facade->requestBlocked());
    // The login stays whole: the stored one is the facade's.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), facade->a2Info()->pin());
    // The stored pin and ticket are still accepted by the delivery service after the concurrent
    // logins.
    EXPECT_EQ(formCallCode(*facade->a2Info()->pin(), *facade->a2Info()->a2()), 0);
}

} // namespace
