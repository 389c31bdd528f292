// The promoter's password login through the facade, end to end against fieldlark-backend: where
// the new login lands, a restart reading it back, the delivery service accepting it, and the
// captcha flow the login screen goes through.

#include "tests/login/facade/FacadeFixture.h"

#include "harness/HangGuard.h"
#include "login/codec/KPLoginCryptHelper.h"

namespace {

using FacadeSupport::FacadeFixture;

// Adds nothing to FacadeFixture. Each test gets a fresh facade and the fixture's recording
// delegate and server controls.
class FacadeLoginTest : public FacadeFixture { };

TEST_F(FacadeLoginTest, PasswordLoginSavesTheLoginEverywhereAndARestartReadsItBack)
{
    auto facade = makeFacade();
    // Before any login the store has no user, so the values checked below can only come from this
    // login.
    EXPECT_FALSE(facade->keychainHelper()->existUser());
    logIn(facade);

    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationSuccess" }));
    EXPECT_EQ(delegate_->threads().front(), testThread_) << "success arrives on the main queue";
    EXPECT_EQ(facade->account(), "demo_promoter");

    const auto pin = facade->a2Info()->pin();
    const auto ticket = facade->a2Info()->a2();
    // Both pin and ticket must be present and non-empty; an empty string would pass an optional
    // check alone.
    ASSERT_TRUE(pin && !pin->empty());
    ASSERT_TRUE(ticket && !ticket->empty());
    EXPECT_GT(facade->a2Info()->a2ExpiredInterval(), 0);
    EXPECT_GT(facade->a2Info()->a2RefreshInterval(), 0);
    // The same pin and ticket are checked in three places: the facade's memory, the TLV state and
    // the keychain.
    const KPLoginTLVInfo state = facade->tlvInfo()->snapshot();
    EXPECT_EQ(state.pin(), pin);
    EXPECT_EQ(state.tgtA2(), ticket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), "demo_promoter");
    // The keychain keeps the MD5 of the password, not the text that was typed.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPassword(), KPLoginCryptHelper::md5("fieldlark123"));
    EXPECT_TRUE(facade->keychainHelper()->existUser());
    EXPECT_TRUE(facade->keychainHelper()->existA2());

    // The delivery service takes the saved pin and ticket on a form call.
    EXPECT_EQ(formCallCode(*pin, *ticket), 0);

    // A restart: a fresh facade on the same device reads the stored login back.
    auto restarted = makeFacade();
    EXPECT_EQ(restarted->account(), "demo_promoter");
    EXPECT_EQ(restarted->a2Info()->pin(), pin);
    EXPECT_EQ(restarted->a2Info()->a2(), ticket);
    const KPLoginTLVInfo restartedState = restarted->tlvInfo()->snapshot();
    EXPECT_EQ(restartedState.pin(), pin);
    EXPECT_EQ(restartedState.tgtA2(), ticket);
    EXPECT_EQ(restartedState.account(), "demo_promoter");
    EXPECT_NE(restartedState.seq(), state.seq()) << "each facade draws its own sequence number";
    // loginStatus is read after checkLogin, on a facade that only has the restored pin and ticket;
    // it must be 4.
    restarted->checkLogin();
    EXPECT_EQ(restarted->loginStatus(), 4);
}

TEST_F(FacadeLoginTest, WrongPasswordIsRefusedAndChangesNothingStored)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto pin = facade->a2Info()->pin();
    delegate_->clear();
    // A second login with the wrong password, made after a good one.
    logIn(facade, "demo_promoter", "not-the-password");
    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationFailed(1,text)" }));
    // The failed login must keep the earlier pin in the keychain and in memory.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
    EXPECT_EQ(facade->a2Info()->pin(), pin);
    // A fresh facade still finds the stored ticket, so the failure cleared nothing on disk.
    EXPECT_TRUE(makeFacade()->keychainHelper()->existA2());
}

TEST_F(FacadeLoginTest, CaptchaFlowShowsAPictureRefreshesItAndTheRightAnswerLogsIn)
{
    // The server is told to demand a captcha for this account on the next login.
    ASSERT_TRUE(control("POST", "/control/account/captcha", { { "account", "demo_promoter" }, { "forced", true } })
                    .value("ok", false));
    auto facade = makeFacade();
    logIn(facade);
    // The picture comes first and then the failure, both with code 6.
    ASSERT_EQ(delegate_->calls(),
        std::vector<std::string>({ "showVerificationPicData(6)", "onVerificationFailed(6,text)" }));
    const KPLoginBytes firstPicture = delegate_->lastPicture();
    const std::string firstKey = delegate_->lastKey();
    // The first 8 bytes are the PNG signature, so the delegate got image bytes rather than text.
    ASSERT_GE(firstPicture.size(), 8u);
    EXPECT_EQ(KPLoginBytes(firstPicture.begin(), firstPicture.begin() + 8),
        KPLoginBytes({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }));
    EXPECT_EQ(facade->tlvInfo()->snapshot().encryptKey(), firstKey) << "the service's key is kept";

    // The login screen's refresh: a new picture under a new key.
    delegate_->clear();
    // The refresh names the current key. The answer's code 0 and the new key both go to delegate_.
    facade->refreshAuthCodeWithEncryptKey(firstKey);
    ASSERT_TRUE(awaitCalls(1, facade));
    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshAuthCodeSuccessWithEncryptKey(0)" }));
    const std::string secondKey = delegate_->lastKey();
    EXPECT_NE(secondKey, firstKey);
    EXPECT_NE(delegate_->lastPicture(), firstPicture);
    EXPECT_EQ(facade->tlvInfo()->snapshot().encryptKey(), secondKey);

    // A wrong answer: a new captcha again.
    delegate_->clear();
    // This call takes the MD5 of the password, unlike logIn, which takes the plain text. "xxxx" is
    // the wrong answer.
    facade->loginWithAccountPasswordAuthCodeEncryptKey("demo_promoter", KPLoginCryptHelper::md5("fieldlark123"), "xxxx",
        secondKey);
    ASSERT_TRUE(awaitCalls(2, facade));
    ASSERT_EQ(delegate_->calls(),
        std::vector<std::string>({ "showVerificationPicData(7)", "onVerificationFailed(7,text)" }));
    // The wrong answer issued a third key, which the next attempt must use.
    const std::string thirdKey = delegate_->lastKey();

    // The right answer logs in and clears the kept key.
    const auto answer = control("GET", "/control/account/captcha?key=" + thirdKey);
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    delegate_->clear();
    facade->loginWithAccountPasswordAuthCodeEncryptKey("demo_promoter", KPLoginCryptHelper::md5("fieldlark123"),
        answer.value("answer", ""), thirdKey);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationSuccess" }));
    // A successful login leaves no captcha key kept in the TLV state.
    EXPECT_FALSE(facade->tlvInfo()->snapshot().encryptKey());
    EXPECT_TRUE(facade->keychainHelper()->existA2());
}

TEST_F(FacadeLoginTest, RepeatedWrongPasswordsLeadToACaptchaThenToALimitTime)
{
    // Worked through: failures 1 and 2 lead to a captcha, and failure 3 leads to the limit.
    ASSERT_TRUE(
        control("POST", "/control/account/policy", { { "captchaAfterFailures", 2 }, { "limitAfterFailures", 3 } })
            .value("ok", false));
    auto facade = makeFacade();
    logIn(facade, "demo_promoter", "wrong-1");
    logIn(facade, "demo_promoter", "wrong-2");
    delegate_->clear();
    // Even the right password now meets the captcha (code 6), because the failure count reached 2.
    logIn(facade, "demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitCalls(2, facade));
    EXPECT_EQ(delegate_->calls(),
        std::vector<std::string>({ "showVerificationPicData(6)", "onVerificationFailed(6,text)" }));

    // A right captcha with a wrong password is the third failure: the account is then limited.
    const std::string key = delegate_->lastKey();
    const auto answer = control("GET", "/control/account/captcha?key=" + key).value("answer", "");
    delegate_->clear();
    // The answer is right but the password is wrong, so this is failure 3 and it reports code 1.
    facade->loginWithAccountPasswordAuthCodeEncryptKey("demo_promoter", KPLoginCryptHelper::md5("wrong-3"), answer,
        key);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationFailed(1,text)" }));
    delegate_->clear();
    logIn(facade);
    // The right password is now refused with a limit time of 600 instead of a login.
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "verificationLimitTime(600,text)" }));
}

} // namespace

namespace {

class FacadeSlotsTest : public FacadeSupport::FacadeFixture { };

// The facade holds its delegates weakly: a delegate gone before the answer hears nothing, and its
// slot answers nothing.
TEST_F(FacadeSlotsTest, DelegatesAreHeldWeakly)
{
    auto facade = makeFacade();
    auto screen = std::make_shared<FacadeSupport::RecordingDelegate>();
    // The test's own recorder takes only the verification slot; delegate_ keeps the others.
    facade->setVerificationDelegate(screen);
    EXPECT_EQ(facade->verificationDelegate(), screen);
    std::weak_ptr<FacadeSupport::RecordingDelegate> watch = screen;
    facade->loginWithAccountPasswordAuthCodeEncryptKey("demo_promoter", KPLoginCryptHelper::md5("fieldlark123"), "",
        "");
    // The recorder is dropped before the answer can arrive.
    screen.reset();
    EXPECT_TRUE(watch.expired()) << "the facade kept no reference";
    // Once the recorder is gone, the getter answers empty rather than a dangling delegate.
    EXPECT_FALSE(facade->verificationDelegate());
    ASSERT_TRUE(awaitCommands(1));
    // The login still finishes and stores its ticket with no one listening.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return facade->keychainHelper()->existA2(); }));
    platform::RunLoop::main().runPending();
    // The verification message does not fall through to delegate_.
    EXPECT_EQ(delegate_->count(), 0u);
}

TEST_F(FacadeSlotsTest, OnlineReportsReachTheMonitoringEndpoint)
{
    auto facade = makeFacade();
    for (uint8_t type : { 1, 2, 3 })
        facade->reportOnlineType(type);
    // Waits for three reports of kind "online" at the monitoring endpoint.
    const auto reports = awaitReports("online", 3);
    ASSERT_EQ(reports.size(), 3u);
    std::vector<int> types;
    for (const auto& report : reports)
        types.push_back(report.value("reportType", 0));
    // Sorted, because the order in which the three reports arrive is not fixed.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, std::vector<int>({ 1, 2, 3 }));
    // Reports take no guard and send no delegate message.
    EXPECT_FALSE(facade->requestBlocked());
    EXPECT_EQ(delegate_->count(), 0u);
}

} // namespace

namespace {

TEST(FacadeQRCodeKeyTest, KeyOnlyFromTheQRCodeLoginAddress)
{
    FacadeSupport::DeviceSandbox sandbox;
    ASSERT_TRUE(sandbox.isReady());
    // A bare facade made from the custom info, without the fixture's server, because parsing a URL
    // sends nothing.
    auto facade = KPLoginClientService::initWithCustomInfo(FacadeSupport::applicationCustomInfo());
    const std::string prefix = std::string("http://") + KPLoginClientService::kQRCodeHost + "/p?k=";
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::optional<std::string> key;
    };
    // Only http plus kQRCodeHost plus "/p?k=" yields a key. An empty value after the prefix yields
    // "" rather than nothing, while another host, https or no URL yields nothing.
    const Case cases[] = {
        { "login address", prefix + "abc123", "abc123" },
        { "empty key", prefix, "" },
        { "another host", "http://evil.example/p?k=abc", std::nullopt },
        { "secure scheme", "https://" + std::string(KPLoginClientService::kQRCodeHost) + "/p?k=abc", std::nullopt },
        { "nothing", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(facade->getQRCodeKeyFromUrl(c.url), c.key);
    }
}

} // namespace
