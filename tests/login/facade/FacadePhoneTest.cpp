// The phone and SMS operations through the facade, end to end against fieldlark-backend: the SMS
// the service "sent" is read from its outbox, as a person would read it on the phone.

#include "tests/login/facade/FacadeFixture.h"

#include "backend/core/BackendContext.h"
#include "login/codec/KPLoginCryptHelper.h"

#include <cstdio>
#include <functional>

namespace {

using FacadeSupport::FacadeFixture;

// The promoter's number: codes sent to it and a password set through it act on the demo_promoter
// login, as the reset test shows.
constexpr char kPromoterPhone[] = "13812340001";

class FacadePhoneTest : public FacadeFixture {
protected:
    // The code of the last SMS of `kind` to the number, or nothing.
    std::optional<std::string> lastSmsCode(const std::string& phone, const std::string& kind)
    {
        const auto reply = control("GET", "/control/account/sms?phone=" + phone);
        std::optional<std::string> code;
        for (const auto& sms : reply.value("sms", nlohmann::json::array()))
            if (sms.value("kind", "") == kind)
                code = sms.value("code", "");
        return code;
    }

    // What the last command request carried and was answered, as the account service logged it.
    nlohmann::json lastCommand() const
    {
        // Every request to /applogin_v2 since the start is listed, and only the last is returned;
        // an empty log gives a null value.
        const auto entries = server_->requestLog().since(0, "/applogin_v2");
        return entries.empty() ? nlohmann::json() : entries.back().decoded;
    }

    void forcePhoneCaptcha(bool forced)
    {
        // Fatal only within this helper: a refused control call ends forcePhoneCaptcha, not the
        // test.
        ASSERT_TRUE(control("POST", "/control/account/phone/captcha", { { "forced", forced } }).value("ok", false));
    }
};

// The promoter is signed in first, so the registration must replace that login in the keychain and
// in the facade.
TEST_F(FacadePhoneTest, RegisteringANewNumberReplacesAnEarlierPasswordLogin)
{
    const std::string phone = "13900001111";
    auto facade = makeFacade();
    logIn(facade);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.getMessagePasswordWithPhoneNumber(phone); }),
        "onGetMessagePasswordSuccessWithExpireTime(300)");
    const auto password = lastSmsCode(phone, "register");
    ASSERT_TRUE(password);
    EXPECT_EQ(password->size(), 6u);

    // Registration stores the SMS password as the keychain password.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.registerWithPhoneNumber(phone, password); }), "onRegisterPhoneSuccess");
    EXPECT_EQ(facade->account(), phone);
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), phone);
    EXPECT_EQ(KPLoginSSKeychainHelper::getPassword(), password);
    // The new login's PIN is the number itself, and a form call made with it and the new ticket
    // answers code 0.
    const auto pin = KPLoginSSKeychainHelper::getPIN();
    const auto ticket = KPLoginSSKeychainHelper::getA2();
    ASSERT_TRUE(pin && ticket);
    EXPECT_EQ(pin, phone);
    EXPECT_EQ(facade->a2Info()->pin(), pin);
    EXPECT_EQ(facade->a2Info()->a2(), ticket);
    EXPECT_EQ(formCallCode(*pin, *ticket), 0);

    // The request state holds the number and the SMS password, not the promoter's: a quick login
    // names the number.
    delegate_->clear();
    facade->quickLogin();
    ASSERT_TRUE(awaitCalls(1, facade));
    // The request's account field is the number, showing that the request state no longer names
    // the promoter.
    EXPECT_EQ(lastCommand().value("account", ""), phone);

    // A second password within 60 s is refused with the seconds left, and only that.
    const std::string message = answerOf(facade, [&](auto& f) { f.getMessagePasswordWithPhoneNumber(phone); });
    int limit = 0;
    // sscanf counts only the %d conversion, so a return of 1 proves the message name and the
    // number but not the closing ",text)".
    ASSERT_EQ(std::sscanf(message.c_str(), "onGetMessagePasswordLimitTime(%d,text)", &limit), 1) << message;
    EXPECT_GE(limit, 1);
    // The limit is the seconds left of the 60 s window, so it falls between 1 and 60 whatever time
    // the test took.
    EXPECT_LE(limit, 60);
    // A used password does not register again.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.registerWithPhoneNumber("13900002222", password); }),
        "onRegisterPhoneFailed(24,text)");
}

TEST_F(FacadePhoneTest, PasswordResetNeedsAVerifiedCodeUsedOnce)
{
    // No login here: the reset works on the number alone.
    auto facade = makeFacade();
    const std::string newDigest = KPLoginCryptHelper::md5("new-secret-1");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.setLoginPassword(newDigest, std::string(kPromoterPhone)); }),
        "onSetPasswordFailed(25,text)")
        << "no verification yet";
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.getMessageCodeWithPhoneNumber(std::string(kPromoterPhone)); }),
        "onGetMessageCodeSuccessWithExpireTime(300)");
    const auto code = lastSmsCode(kPromoterPhone, "reset");
    ASSERT_TRUE(code);
    std::string wrong = *code;
    // Bumps the first digit, wrapping 9 to 0, so the wrong code always differs: "512345" becomes
    // "612345".
    wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.verifyMessageCode(wrong, std::string(kPromoterPhone)); }),
        "onVerifyMessageCodeFailed(24,text)");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.verifyMessageCode(code, std::string(kPromoterPhone)); }),
        "onVerifyMessageCodeSuccess");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.verifyMessageCode(code, std::string(kPromoterPhone)); }),
        "onVerifyMessageCodeFailed(24,text)")
        << "a code is good for one use";
    // A malformed digest is refused with 26 without spending the verification, since the next call
    // with a proper digest succeeds.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.setLoginPassword("not-a-digest", std::string(kPromoterPhone)); }),
        "onSetPasswordFailed(26,text)");

    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.setLoginPassword(newDigest, std::string(kPromoterPhone)); }),
        "onSetPasswordSuccess");
    // The keychain's account becomes the number while the PIN in the facade stays demo_promoter,
    // and that login still makes calls that answer 0.
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), kPromoterPhone);
    EXPECT_EQ(KPLoginSSKeychainHelper::getPassword(), newDigest);
    EXPECT_EQ(facade->a2Info()->pin(), "demo_promoter");
    EXPECT_EQ(formCallCode(*facade->a2Info()->pin(), *facade->a2Info()->a2()), 0);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.setLoginPassword(newDigest, std::string(kPromoterPhone)); }),
        "onSetPasswordFailed(25,text)")
        << "a verification sets one password";

    // The promoter logs in with the new password only.
    delegate_->clear();
    // The old password now fails with status 1.
    logIn(facade, "demo_promoter", "fieldlark123");
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationFailed(1,text)" }));
    delegate_->clear();
    logIn(facade, "demo_promoter", "new-secret-1");
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationSuccess" }));
}

TEST_F(FacadePhoneTest, UnbindingCodeUnbindsTheNumberOnceVerified)
{
    const std::string phone = "13912340002";
    auto facade = makeFacade();
    // No login is needed to ask for an unbinding code.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.unbindPhoneNumber(phone); }),
        "onUnbindPhoneSuccessWithExpireTime(300)");
    const std::string again = answerOf(facade, [&](auto& f) { f.unbindPhoneNumber(phone); });
    // Only the prefix is fixed: the times that follow depend on how long the first request has
    // been waiting.
    EXPECT_TRUE(again.starts_with("onUnbindPhoneFailed(23,text,")) << again;
    const auto code = lastSmsCode(phone, "unbind");
    ASSERT_TRUE(code);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.verifyMessageCode(code, phone); }), "onVerifyMessageCodeSuccess");
    // The number belonged to li_chunhua in the service's data; once the code is verified, that
    // account's phone is empty.
    const auto found = server_->context().accounts->findByAccount("li_chunhua");
    ASSERT_TRUE(found.hasValue() && found.value());
    EXPECT_EQ(found.value()->phone, "");
    // With the number unbound, asking for a reset code is refused with 22 and no times.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.getMessageCodeWithPhoneNumber(phone); }),
        "onGetMessageCodeFailed(22,text,0,0)");
}

TEST_F(FacadePhoneTest, VerifyingANumberWithAndWithoutACaptcha)
{
    auto facade = makeFacade();
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.verifyPhoneNumber(std::string(kPromoterPhone), "", ""); }),
        "onVerifyCodeAndPhoneSuccess");
    // The list of TLV types the request carried; the next request, answering a captcha, adds 0x12.
    EXPECT_EQ(lastCommand().value("tlvTypes", nlohmann::json()), nlohmann::json({ 0x04, 0x08, 0x19 }));

    forcePhoneCaptcha(true);
    const std::string refused
        = answerOf(facade, [](auto& f) { f.verifyPhoneNumber(std::string(kPromoterPhone), "", ""); });
    // Forced, the captcha comes with the refusal: status 3, key, picture and 600; the limit time
    // after it is left open.
    EXPECT_TRUE(refused.starts_with("onVerifyCodeAndPhoneFailed(3,text,key,picture,600,")) << refused;
    const std::string key = delegate_->lastKey();
    // The captcha's answer is read from the control port by the key the delegate received.
    const std::string answer = control("GET", "/control/account/captcha?key=" + key).value("answer", "");
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.verifyPhoneNumber(std::string(kPromoterPhone), answer, key); }),
        "onVerifyCodeAndPhoneSuccess");
    EXPECT_EQ(lastCommand().value("tlvTypes", nlohmann::json()), nlohmann::json({ 0x04, 0x08, 0x19, 0x12 }));
    const std::string wrong
        = answerOf(facade, [&](auto& f) { f.verifyPhoneNumber(std::string(kPromoterPhone), "0", key); });
    // The key was spent by the success above, so even a reply to it is refused with 4 and a new
    // captcha.
    EXPECT_TRUE(wrong.starts_with("onVerifyCodeAndPhoneFailed(4,text,key,picture,600,"))
        << "a key answers once: " << wrong;
    const std::string hostile = answerOf(facade, [](auto& f) { f.verifyPhoneNumber(std::string(1000, '1'), "", ""); });
    EXPECT_TRUE(hostile.starts_with("onVerifyCodeAndPhoneFailed(20,"))
        << "a number longer than its field is refused before the service records anything: " << hostile;
    // Unforced, and with the device's requests aged out by 61 s, the long number is refused with
    // 20 and nothing else.
    forcePhoneCaptcha(false);
    server_->context().clock->advance(61 * 1000);
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.verifyPhoneNumber(std::string(1000, '1'), "", ""); }),
        "onVerifyCodeAndPhoneFailed(20,text,0,0)");
}

TEST_F(FacadePhoneTest, CaptchaQuestionAfterThreePhoneRequestsOfTheDeviceWithinAMinute)
{
    auto facade = makeFacade();
    // The first three requests within the minute need no captcha; the fourth does.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answerOf(facade, [](auto& f) { f.needAuthCode(); }), "onNoNeedAuthCode");
    }
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.needAuthCode(); }), "onNeedAuthCodeSuccessWithEncryptKey(0)");
    EXPECT_FALSE(delegate_->lastPicture().empty());
    EXPECT_EQ(facade->tlvInfo()->snapshot().encryptKey(), delegate_->lastKey()) << "the key waits in the request state";

    // A minute later the device's requests no longer count; forced, the captcha is due at once.
    server_->context().clock->advance(61 * 1000);
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.needAuthCode(); }), "onNoNeedAuthCode");
    forcePhoneCaptcha(true);
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.needAuthCode(); }), "onNeedAuthCodeSuccessWithEncryptKey(0)");
}

} // namespace
