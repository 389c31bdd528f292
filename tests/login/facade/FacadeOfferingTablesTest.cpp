// What each phone, social and QR-code class delivers for each status of its table, end to end:
// fieldlark-backend answers every row through a scripted fault of the command (its status and the
// answer fields of the row), and the delegate's messages are compared in order, together with
// what the row may and may not store.

#include "tests/login/facade/FacadeFixture.h"

#include <functional>

namespace {

using FacadeSupport::FacadeFixture;

// The picture bytes "PNG" in Base64.
constexpr char kTablePicture[] = "UE5H";

// One row of a table: a name for the failure trace, the fault that answers the request, the call
// that sends it, and the delegate messages expected in order. Rows are built positionally, so a
// row that keeps only a captcha key must pass std::nullopt for the access token first, as the
// captcha rows below do.
struct OfferingCase {
    const char* name;
    // The scripted fault: command pair, status and reply fields.
    nlohmann::json fault;
    // Receives the shared facade by reference; the rows pass generic lambdas taking auto&, so each
    // only names the facade method and its arguments.
    std::function<void(KPLoginClientService&)> call;
    // Its size is also the number of messages runTable waits for before comparing, so a row
    // expecting one message waits for exactly one.
    std::vector<std::string> calls;
    // The keychain's access token afterwards, when the row keeps a token set.
    std::optional<std::string> keptAccessToken = std::nullopt;
    // The request state's captcha key afterwards, when the row keeps one.
    std::optional<std::string> keptKey = std::nullopt;
};

// The fixture adds only the table runner; the facade, the fault control, the delegate and the
// waiting all come from FacadeFixture.
class FacadeOfferingTablesTest : public FacadeFixture {
protected:
    // Runs the rows one after the other against one signed-in facade. No row stores a login: the
    // stored one stays, and so does the token set unless the row keeps one.
    void runTable(const std::vector<OfferingCase>& cases)
    {
        // One facade and one login serve every row, so each row starts from whatever the rows
        // before it left, which is why the baseline is taken again inside the loop.
        auto facade = makeFacade();
        logIn(facade);
        for (const auto& c : cases) {
            // Puts the row's name into every failure reported for this iteration.
            SCOPED_TRACE(c.name);
            // Snapshots taken before each row; every check below compares against them, so a token
            // kept by an earlier row becomes the next row's baseline.
            const auto pin = KPLoginSSKeychainHelper::getPIN();
            const auto ticket = KPLoginSSKeychainHelper::getA2();
            const auto accessToken = KPLoginSSKeychainHelper::getAccessToken();
            const auto tokens = facade->ntkwTokenInfo();
            // A copy because the cases are const; times = 1 makes the fault answer this row's
            // single request only, leaving later requests to the next row's fault.
            nlohmann::json fault = c.fault;
            fault["times"] = 1;
            // Rows may set their own errorMessage; otherwise each gets the same default so every
            // refusal carries a message.
            if (!fault.contains("errorMessage"))
                fault["errorMessage"] = "表中的一行";
            accountFault(fault);
            // Drops the messages of earlier rows so that the comparison sees this row's alone.
            delegate_->clear();
            c.call(*facade);
            // Fatal inside the loop: a row whose messages never arrive ends the whole table here
            // rather than comparing an incomplete list.
            ASSERT_TRUE(awaitCalls(c.calls.size(), facade));
            // Delivers whatever is still queued on the main run loop, so a message arriving after
            // the expected count is also part of the comparison.
            platform::RunLoop::main().runPending();
            EXPECT_EQ(delegate_->calls(), c.calls);
            // The ticket, PIN and account are checked both in the keychain and in the facade's own
            // state; no row may replace either.
            EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
            EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
            EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), "demo_promoter");
            EXPECT_EQ(facade->a2Info()->a2(), ticket);
            EXPECT_EQ(facade->account(), "demo_promoter");
            // The facade's token set stays as it was even for rows that keep a token, whose effect
            // shows only in the keychain on the next line.
            EXPECT_EQ(facade->ntkwTokenInfo(), tokens);
            // For example, the row "QHNT 34 keeps the token set" expects "at-34" here; a row
            // without keptAccessToken expects the token the keychain held before the row, which
            // after that row is also "at-34".
            EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), c.keptAccessToken ? c.keptAccessToken : accessToken);
            // The captcha key is checked only by rows that set keptKey; other rows leave it
            // unchecked.
            if (c.keptKey) {
                EXPECT_EQ(facade->tlvInfo()->snapshot().encryptKey(), c.keptKey);
            }
        }
    }
};

// Adds the command pair to the reply fields, overwriting any pair already there; offeringFault(5,
// 1, {status 35}) yields {status 35, mainCmd 5, subCmd 1}.
nlohmann::json offeringFault(int main, int sub, nlohmann::json fields)
{
    fields["mainCmd"] = main;
    fields["subCmd"] = sub;
    return fields;
}

// Each command's statuses decide which of its messages arrives: the same status can be a jump to
// binding for one command and a plain refusal for another, as 35 and 37 are for QHNT and NT.
TEST_F(FacadeOfferingTablesTest, SocialLoginStatuses)
{
    // The fields of a token set merged into the rows that need one; only rows naming "at-34" as
    // kept expect it in the keychain, while the status 0 rows and back-to-app 34 carry it and keep
    // nothing.
    const nlohmann::json tokenSet = { { "accessToken", "at-34" }, { "expireTime", 7200 }, { "refreshToken", "rt" },
        { "openID", "oid" }, { "scope", "s" } };
    // Takes base by value and overwrites its keys with those of more, so with({status 34},
    // tokenSet) is one object holding the status and all five token fields.
    auto with = [](nlohmann::json base, const nlohmann::json& more) {
        base.update(more);
        return base;
    };
    auto qhnt = [](auto& f) { f.qhntLoginWithCode("a-code"); };
    auto qhkw = [](auto& f) { f.qhkwLoginWithOpenID("an-open-id", "an-access-token"); };
    auto nt = [](auto& f) { f.ntLoginWithCode("a-code"); };
    auto kw = [](auto& f) { f.kwLoginWithOpenID("an-open-id", "an-access-token"); };
    auto back = [](auto& f) { f.backToAppWithToken("a-token"); };
    // Status 0 rows whose reply has no login in it end in the Error message with -102 instead of a
    // success.
    const std::vector<OfferingCase> cases = {
        { "QHNT 35: jump bind",
            offeringFault(5, 1, { { "status", 35 }, { "token", "bt" }, { "welcomeUrl", "http://bind" } }), qhnt,
            { "onQHNTJumpBind(bt,http://bind)" } },
        { "QHNT 37: jump bind",
            offeringFault(5, 1, { { "status", 37 }, { "token", "bt" }, { "welcomeUrl", "http://bind" } }), qhnt,
            { "onQHNTJumpBind(bt,http://bind)" } },
        { "QHNT jump bind without token", offeringFault(5, 1, { { "status", 35 }, { "welcomeUrl", "http://bind" } }),
            qhnt, { "onQHNTJumpBind(,http://bind)" } },
        { "QHNT 34 keeps the token set", offeringFault(5, 1, with({ { "status", 34 } }, tokenSet)), qhnt,
            { "onQHNTLoginFailed(34,text)" }, "at-34" },
        { "QHNT 0 without a login", offeringFault(5, 1, with({ { "status", 0 } }, tokenSet)), qhnt,
            { "onQHNTLoginError(-102)" } },
        { "QHNT other", offeringFault(5, 1, { { "status", 16 } }), qhnt, { "onQHNTLoginFailed(16,text)" } },
        { "QHKW 37: jump bind",
            offeringFault(5, 7, { { "status", 37 }, { "token", "kt" }, { "welcomeUrl", "http://k" } }), qhkw,
            { "onQHKWJumpBind(kt,http://k)" } },
        { "QHKW 36 keeps the token set", offeringFault(5, 7, with({ { "status", 36 } }, tokenSet)), qhkw,
            { "onQHKWLoginFailed(36,text)" }, "at-34" },
        { "QHKW 0 without a login", offeringFault(5, 7, { { "status", 0 } }), qhkw, { "onQHKWLoginError(-102)" } },
        { "NT 37 is a refusal", offeringFault(5, 8, { { "status", 37 }, { "token", "bt" } }), nt,
            { "onNTLoginFailed(37,text)" } },
        { "NT 35 is a refusal", offeringFault(5, 8, { { "status", 35 } }), nt, { "onNTLoginFailed(35,text)" } },
        { "NT 34 keeps the token set", offeringFault(5, 8, with({ { "status", 34 } }, tokenSet)), nt,
            { "onNTLoginFailed(34,text)" }, "at-34" },
        { "NT 0 without a login", offeringFault(5, 8, with({ { "status", 0 }, { "userInfo", "{}" } }, tokenSet)), nt,
            { "onNTLoginError(-102)" } },
        { "KW 36 keeps the token set", offeringFault(5, 9, with({ { "status", 36 } }, tokenSet)), kw,
            { "onKWLoginFailed(36,text)" }, "at-34" },
        { "KW other", offeringFault(5, 9, { { "status", 41 } }), kw, { "onKWLoginFailed(41,text)" } },
        { "back to app 0 without a login", offeringFault(5, 4, with({ { "status", 0 } }, tokenSet)), back,
            { "onBackToAppError(-102)" } },
        { "back to app 34 is a plain refusal", offeringFault(5, 4, with({ { "status", 34 } }, tokenSet)), back,
            { "onBackToAppFailed(34,text)" } },
    };
    // runTable's ASSERT leaves only the helper; this wrapper turns such a fatal failure into a
    // failure of the test itself.
    EXPECT_NO_FATAL_FAILURE(runTable(cases));
}

TEST_F(FacadeOfferingTablesTest, PhoneAndSmsStatuses)
{
    const std::string phone = "13700000009";
    auto password = [phone](auto& f) { f.getMessagePasswordWithPhoneNumber(phone); };
    auto registration = [phone](auto& f) { f.registerWithPhoneNumber(phone, "123456"); };
    auto verifyPhone = [phone](auto& f) { f.verifyPhoneNumber(phone, "", ""); };
    auto messageCode = [](auto& f) { f.getMessageCodeWithPhoneNumber("13812340001"); };
    auto verifyCode = [](auto& f) { f.verifyMessageCode("123456", "13812340001"); };
    auto setPassword = [](auto& f) { f.setLoginPassword("0123456789abcdef0123456789abcdef", "13812340001"); };
    auto unbind = [](auto& f) { f.unbindPhoneNumber("13812340001"); };
    auto captcha = [](auto& f) { f.needAuthCode(); };
    const nlohmann::json times = { { "messagePwdExpireTime", 30 }, { "limitTime", 40 } };
    auto with = [](nlohmann::json base, const nlohmann::json& more) {
        base.update(more);
        return base;
    };
    const std::vector<OfferingCase> cases = {
        { "password sent", offeringFault(4, 1, { { "status", 0 }, { "messagePwdExpireTime", 120 } }), password,
            { "onGetMessagePasswordSuccessWithExpireTime(120)" } },
        { "password 23: limit time only", offeringFault(4, 1, with({ { "status", 23 } }, times)), password,
            { "onGetMessagePasswordLimitTime(40,text)" } },
        { "password other", offeringFault(4, 1, with({ { "status", 21 } }, times)), password,
            { "onGetMessagePasswordFailed(21,text)" } },
        { "register 0 without a login", offeringFault(4, 2, { { "status", 0 } }), registration,
            { "onRegisterPhoneError(-102)" } },
        { "register refused", offeringFault(4, 2, { { "status", 24 } }), registration,
            { "onRegisterPhoneFailed(24,text)" } },
        { "verify phone", offeringFault(4, 3, { { "status", 0 } }), verifyPhone, { "onVerifyCodeAndPhoneSuccess" } },
        { "verify phone refused with everything",
            offeringFault(4, 3, with({ { "status", 7 }, { "encryptKey", "k7" }, { "picData", kTablePicture } }, times)),
            verifyPhone, { "onVerifyCodeAndPhoneFailed(7,text,key,picture,30,40)" } },
        { "verify phone refused with nothing", offeringFault(4, 3, { { "status", 20 } }), verifyPhone,
            { "onVerifyCodeAndPhoneFailed(20,text,0,0)" } },
        { "code sent", offeringFault(4, 4, { { "status", 0 }, { "messagePwdExpireTime", 90 } }), messageCode,
            { "onGetMessageCodeSuccessWithExpireTime(90)" } },
        { "code refused", offeringFault(4, 4, with({ { "status", 23 } }, times)), messageCode,
            { "onGetMessageCodeFailed(23,text,30,40)" } },
        { "code verified", offeringFault(4, 5, { { "status", 0 } }), verifyCode, { "onVerifyMessageCodeSuccess" } },
        { "code wrong", offeringFault(4, 5, { { "status", 24 } }), verifyCode,
            { "onVerifyMessageCodeFailed(24,text)" } },
        { "set password 0 without a login", offeringFault(4, 6, { { "status", 0 } }), setPassword,
            { "onSetPasswordError(-102)" } },
        { "set password refused", offeringFault(4, 6, { { "status", 25 } }), setPassword,
            { "onSetPasswordFailed(25,text)" } },
        { "unbinding code sent", offeringFault(4, 7, { { "status", 0 }, { "messagePwdExpireTime", 90 } }), unbind,
            { "onUnbindPhoneSuccessWithExpireTime(90)" } },
        { "unbinding code refused", offeringFault(4, 7, with({ { "status", 23 } }, times)), unbind,
            { "onUnbindPhoneFailed(23,text,30,40)" } },
        { "no captcha needed", offeringFault(4, 8, { { "status", 0 } }), captcha, { "onNoNeedAuthCode" } },
        { "captcha needed",
            offeringFault(4, 8, { { "status", 3 }, { "encryptKey", "k3" }, { "picData", kTablePicture } }), captcha,
            { "onNeedAuthCodeSuccessWithEncryptKey(0)" }, std::nullopt, "k3" },
        { "captcha needed without a picture", offeringFault(4, 8, { { "status", 3 }, { "encryptKey", "k4" } }), captcha,
            { "onNeedAuthCodeError(-102)" }, std::nullopt, "k4" },
        { "captcha question refused", offeringFault(4, 8, { { "status", 5 } }), captcha,
            { "onNeedAuthCodeFailed(5,text)" } },
    };
    EXPECT_NO_FATAL_FAILURE(runTable(cases));
}

TEST_F(FacadeOfferingTablesTest, QRCodeStatuses)
{
    auto scan = [](auto& f) { f.confirmQRCodeScanned("a-key"); };
    auto confirm = [](auto& f) { f.confirmQRCodeLogined(); };
    auto cancel = [](auto& f) { f.confirmQRCodeloginCanceled("a-key"); };
    auto refusal = [](int status, int errorCode) {
        return nlohmann::json { { "status", status }, { "errorCode", errorCode }, { "tips", "t" }, { "type", 2 } };
    };
    const std::vector<OfferingCase> cases = {
        { "scanned", offeringFault(7, 3, { { "status", 0 }, { "tips", "t" }, { "buttionTips", "b" }, { "type", 2 } }),
            scan, { "onQRCodeKeyScannedSuccess(t,b,2)" } },
        { "scan 1 with error code 54", offeringFault(7, 3, refusal(1, 54)), scan, { "onQRCodeKeyFailed(1,text,t,2)" } },
        { "scan 54", offeringFault(7, 3, refusal(54, 54)), scan, { "onQRCodeKeyFailed(54,text,t,2)" } },
        { "scan 54 with error code 0", offeringFault(7, 3, refusal(54, 0)), scan, { "onQRCodeKeyFailed(54,text,,3)" } },
        { "scan 55", offeringFault(7, 3, refusal(55, 55)), scan, { "onQRCodeKeyFailed(55,text,t,2)" } },
        { "scan other", offeringFault(7, 3, refusal(60, 55)), scan, { "onQRCodeKeyFailed(60,text,,3)" } },
        { "confirmed", offeringFault(7, 4, { { "status", 0 } }), confirm, { "onQRCodeConfirmLoginSuccess" } },
        { "confirm 54 whatever its error code", offeringFault(7, 4, refusal(54, 0)), confirm,
            { "onQRCodeConfirmLoginFailed(54,text,t,2)" } },
        { "confirm 55", offeringFault(7, 4, refusal(55, 55)), confirm, { "onQRCodeConfirmLoginFailed(55,text,t,2)" } },
        { "confirm 1", offeringFault(7, 4, refusal(1, 54)), confirm, { "onQRCodeConfirmLoginFailed(1,text,,3)" } },
        { "canceled", offeringFault(7, 6, { { "status", 0 } }), cancel, { "onQRCodeCancelLoginSuccess" } },
        { "cancel 1 with error code 55", offeringFault(7, 6, refusal(1, 55)), cancel,
            { "onQRCodeCancelLoginFailed(1,text,t,2)" } },
        { "cancel 54 with error code 0", offeringFault(7, 6, refusal(54, 0)), cancel,
            { "onQRCodeCancelLoginFailed(54,text,,3)" } },
    };
    EXPECT_NO_FATAL_FAILURE(runTable(cases));
}

} // namespace
