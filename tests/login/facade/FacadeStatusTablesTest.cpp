// What each login and captcha class delivers for each status the account service answers, end to
// end: the service is made to answer a status (forced per account, or as a scripted fault per
// command) and the delegate's messages are compared in order, with where the captcha key went.

#include "backend/core/PublicUrl.h"
#include "tests/login/facade/FacadeFixture.h"

#include "backend/core/BackendContext.h"
#include "login/codec/KPLoginCryptHelper.h"

namespace {

using FacadeSupport::FacadeFixture;

// The key planted in the request state and passed as the captcha key in captcha-answer logins, so
// each case can tell whether a call kept it, cleared it or replaced it with the service's key.
constexpr char kKeyBefore[] = "key-before";

// One row of a status table: the status the account service is made to answer, the delegate calls
// expected in that order, and which key the request state must hold afterwards.
struct StatusCase {
    int status;
    std::vector<std::string> calls;
    // True: the request state then holds the key the delegate received; false: the key before.
    bool keepsServiceKey;
};

// Adds only pages(), the public base of the account pages that jump and find-password messages
// carry.
class FacadeStatusTablesTest : public FacadeFixture {
protected:
    std::string pages() const { return backend::kAccountPagesPublicBase; }
};

TEST_F(FacadeStatusTablesTest, QuickLoginTakesEveryNonZeroStatusAsAPlainRefusal)
{
    // Status 0 is the first case, so it runs before any status has been forced on the account.
    std::vector<StatusCase> cases = { { 0, { "onQuickLoginSuccess" }, false } };
    for (int status : { 6, 7, 8, 15, 17, 18, 100, 103, 128, 130 })
        cases.push_back({ status, { "onQuickLoginFailed(" + std::to_string(status) + ",text)" }, false });
    auto facade = makeFacade();
    logIn(facade);
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        if (c.status != 0)
            forceStatus("demo_promoter", c.status);
        // The key is planted again each round, so the check below sees this round's effect and not
        // the previous round's.
        facade->tlvInfo()->update([](KPLoginTLVInfo& info) { info.setEncryptKey(std::string(kKeyBefore)); });
        delegate_->clear();
        facade->quickLogin();
        // Waits for the one answer, then runs what is pending on the main run loop, so no queued
        // message is missing from the comparison.
        ASSERT_TRUE(awaitCalls(1, facade));
        platform::RunLoop::main().runPending();
        EXPECT_EQ(delegate_->calls(), c.calls);
        // No picture is passed and no key is kept; a success clears the key.
        EXPECT_EQ(facade->tlvInfo()->snapshot().encryptKey(),
            c.status == 0 ? std::nullopt : std::optional<std::string>(kKeyBefore));
    }
}

TEST_F(FacadeStatusTablesTest, PasswordLoginStatuses)
{
    // Statuses 6, 7, 15 and 17 bring a captcha picture before the failure, and only they keep the
    // service's key; 8 reports a wait of 600, and 18 is reported as too fast with the service's
    // text.
    const std::vector<StatusCase> cases = {
        { 0, { "onVerifySuccess" }, false },
        { 6, { "showVerifyPicData(6)", "onVerifyFailed(6,text)" }, true },
        { 7, { "showVerifyPicData(7)", "onVerifyFailed(7,text)" }, true },
        { 8, { "verifyLimitTime(600,text)" }, false },
        { 15, { "showVerifyPicData(15)", "onVerifyFailed(15,text)" }, true },
        { 17, { "showVerifyPicData(17)", "onVerifyFailed(17,text)" }, true },
        { 18, { "verifyRequestAuthCodeTooFast(拒绝)" }, false },
        { 100, { "onVerifyFailed(100,text)" }, false },
        { 103, { "onVerifyFailed(103,text)" }, false },
        { 128, { "onVerifyFailed(128,text)" }, false },
        { 130, { "onVerifyFailed(130,text)" }, false },
    };
    auto facade = makeFacade();
    logIn(facade);
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        if (c.status != 0)
            forceStatus("demo_promoter", c.status);
        delegate_->clear();
        // The password goes as its md5 digest, the same form the keychain holds after a login.
        facade->loginWithAccount("demo_promoter", KPLoginCryptHelper::md5("fieldlark123"));
        ASSERT_TRUE(awaitCalls(c.calls.size(), facade));
        platform::RunLoop::main().runPending();
        EXPECT_EQ(delegate_->calls(), c.calls);
        // The plain login clears the key it sends; only a captcha status brings one to keep.
        const auto key = facade->tlvInfo()->snapshot().encryptKey();
        // The picture's key reaches both the delegate and the request state, so the two must
        // match.
        if (c.keepsServiceKey)
            EXPECT_EQ(key, delegate_->lastKey());
        else
            EXPECT_FALSE(key);
    }
}

// Answering a captcha maps more statuses: 100 brings a picture as well, 103 points to the
// find-password page, and 128 and 130 first send a jump with the risk token and the bind-phone
// page, then a risk report or a plain failure.
TEST_F(FacadeStatusTablesTest, PasswordLoginWithCaptchaAnswerStatuses)
{
    const std::string findpwd = pages() + "/m/findpwd";
    const std::string bindphone = pages() + "/m/bindphone";
    const std::vector<StatusCase> cases = {
        { 0, { "onVerificationSuccess" }, false },
        { 6, { "showVerificationPicData(6)", "onVerificationFailed(6,text)" }, true },
        { 7, { "showVerificationPicData(7)", "onVerificationFailed(7,text)" }, true },
        { 8, { "verificationLimitTime(600,text)" }, false },
        { 15, { "showVerificationPicData(15)", "onVerificationFailed(15,text)" }, true },
        { 17, { "showVerificationPicData(17)", "onVerificationFailed(17,text)" }, true },
        { 18, { "verificaitonRequestAuthCodeTooFast(拒绝)" }, false },
        { 100, { "showVerificationPicData(100)", "onVerificationFailed(100,text)" }, true },
        { 103, { "verificationAccountLockedFindbackPwd(" + findpwd + ",拒绝)" }, false },
        { 128,
            { "verificationJumpWithToken(risk-demo_promoter," + bindphone + ",拒绝)",
                "verificationRiskWithBindedPhone(risk-demo_promoter," + bindphone + ",拒绝)" },
            false },
        { 130,
            { "verificationJumpWithToken(risk-demo_promoter," + bindphone + ",拒绝)",
                "onVerificationFailed(130,text)" },
            false },
    };
    auto facade = makeFacade();
    logIn(facade);
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        if (c.status != 0)
            forceStatus("demo_promoter", c.status);
        delegate_->clear();
        // Empty account and password make the facade send the stored ones; "1234" answers the
        // captcha that kKeyBefore names.
        facade->loginWithAccountPasswordAuthCodeEncryptKey("", "", "1234", kKeyBefore);
        ASSERT_TRUE(awaitCalls(c.calls.size(), facade));
        platform::RunLoop::main().runPending();
        EXPECT_EQ(delegate_->calls(), c.calls);
        const auto key = facade->tlvInfo()->snapshot().encryptKey();
        if (c.keepsServiceKey)
            EXPECT_EQ(key, delegate_->lastKey());
        else
            EXPECT_EQ(key, c.status == 0 ? std::nullopt : std::optional<std::string>(kKeyBefore));
    }
    // The empty account and password of the last calls sent the stored ones.
    EXPECT_EQ(facade->account(), "demo_promoter");
}

// Both captcha refreshes answer alike, each on its own slot.
TEST_F(FacadeStatusTablesTest, CaptchaRefreshStatuses)
{
    struct Case {
        const char* name;
        // The shared fields are filled in below, so each row gives only its status and message.
        nlohmann::json fault; // a scripted fault of (2, 7), or null
        // Set when the answer must succeed without its picture, which the facade reports as error
        // -102.
        bool omitPicture;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        { "new picture", nullptr, false, { "onRefreshAuthCodeSuccessWithEncryptKey(0)" } },
        { "17 is too fast", { { "status", 17 }, { "errorMessage", "慢一点" } }, false,
            { "refreshRequestAuthCodeTooFast(慢一点)" } },
        { "18 is too fast", { { "status", 18 }, { "errorMessage", "慢一点" } }, false,
            { "refreshRequestAuthCodeTooFast(慢一点)" } },
        { "other status", { { "status", 16 }, { "errorMessage", "不行" } }, false,
            { "onRefreshAuthCodeFailed(16,text)" } },
        { "success without picture ends the wait", nullptr, true, { "onRefreshAuthCodeError(-102)" } },
    };
    // Runs the table twice, for the login refresh and the registration refresh, each with a new
    // facade.
    for (const bool registration : { false, true }) {
        auto facade = makeFacade();
        auto other = std::make_shared<FacadeSupport::RecordingDelegate>();
        // Only the operation's own slot holds the recorder.
        if (registration)
            facade->setRefreshAuthCodeDelegate(other);
        else
            facade->setRefreshRegisterAuthCodeDelegate(other);
        // A captcha of the service to start from.
        const auto forced
            = control("POST", "/control/account/captcha", { { "account", "demo_promoter" }, { "forced", true } });
        ASSERT_TRUE(forced.value("ok", false));
        logIn(facade);
        std::string key = delegate_->lastKey();
        ASSERT_FALSE(key.empty());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(registration ? "registration: " : "") + c.name);
            if (!c.fault.is_null()) {
                // The fault is bound to command (2, 7) and fires once, so only this round's
                // refresh meets it.
                nlohmann::json fault = c.fault;
                fault["mainCmd"] = 2;
                fault["subCmd"] = 7;
                fault["times"] = 1;
                accountFault(fault);
            }
            if (c.omitPicture) {
                // Leaving TLV 15 out of the (2, 7) answer makes a success arrive without its
                // picture.
                const auto omitted = control("POST", "/control/account/omit",
                    { { "mainCmd", 2 }, { "subCmd", 7 }, { "types", { 15 } } });
                ASSERT_TRUE(omitted.value("ok", false)) << omitted.dump();
            }
            delegate_->clear();
            if (registration)
                facade->refreshRegisterAuthCodeWithEncryptKey(key);
            else
                facade->refreshAuthCodeWithEncryptKey(key);
            ASSERT_TRUE(awaitCalls(1, facade));
            platform::RunLoop::main().runPending();
            EXPECT_EQ(delegate_->calls(), c.calls);
            EXPECT_EQ(other->count(), 0u);
            const auto held = facade->tlvInfo()->snapshot();
            EXPECT_TRUE(held.refreshAuthCode());
            // After a success the new key becomes the chain's current key for the next case; a
            // failure leaves the key that was sent, and the row without a picture checks no key.
            if (c.calls.front().starts_with("onRefreshAuthCodeSuccess")) {
                EXPECT_NE(delegate_->lastKey(), key);
                key = delegate_->lastKey();
                EXPECT_EQ(held.encryptKey(), key) << "the service's new key is kept";
            } else if (!c.omitPicture) {
                EXPECT_EQ(held.encryptKey(), key);
            }
        }
        // A key the service does not know is refused with its own status.
        delegate_->clear();
        if (registration)
            facade->refreshRegisterAuthCodeWithEncryptKey("no-such-key");
        else
            facade->refreshAuthCodeWithEncryptKey("no-such-key");
        ASSERT_TRUE(awaitCalls(1, facade));
        // A key the service does not know is answered with status 5, on the operation's own slot.
        EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshAuthCodeFailed(5,text)" }));
        EXPECT_EQ(other->count(), 0u);
        // The policy is cleared before the second pass, which forces its own captcha again.
        ASSERT_TRUE(control("DELETE", "/control/account/policy").value("ok", false));
    }
}

// One chain of refreshes is limited per service minute: five succeed, the sixth is refused as too
// fast, and once the service clock has moved past the minute the chain refreshes again.
TEST_F(FacadeStatusTablesTest, RefreshingOneCaptchaTooOftenIsRefusedAsTooFast)
{
    ASSERT_TRUE(control("POST", "/control/account/captcha", { { "account", "demo_promoter" }, { "forced", true } })
                    .value("ok", false));
    auto facade = makeFacade();
    logIn(facade);
    std::string key = delegate_->lastKey();
    for (int i = 0; i < 5; ++i) {
        delegate_->clear();
        facade->refreshAuthCodeWithEncryptKey(key);
        ASSERT_TRUE(awaitCalls(1, facade));
        ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshAuthCodeSuccessWithEncryptKey(0)" }));
        // Each refresh must send the newest key, since every success hands out a new one.
        key = delegate_->lastKey();
    }
    delegate_->clear();
    facade->refreshAuthCodeWithEncryptKey(key);
    ASSERT_TRUE(awaitCalls(1, facade));
    ASSERT_EQ(delegate_->calls().size(), 1u);
    EXPECT_TRUE(delegate_->calls().front().starts_with("refreshRequestAuthCodeTooFast")) << delegate_->calls().front();
    // A minute later the chain may refresh again.
    server_->context().clock->advance(61 * 1000);
    delegate_->clear();
    facade->refreshAuthCodeWithEncryptKey(key);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshAuthCodeSuccessWithEncryptKey(0)" }));
}

} // namespace
