// A computer's QR-code login confirmed on the phone through the facade, end to end against
// fieldlark-backend: the computer's session is opened and watched through the control port, as
// the computer's page would; the phone scans, confirms or cancels.

#include "tests/login/facade/FacadeFixture.h"

#include "backend/core/BackendContext.h"

#include <functional>

namespace {

using FacadeSupport::FacadeFixture;

// The tips the service answers with, compared verbatim with the delegate's messages.
constexpr char kQRScannedTips[] = "请在手机上确认登录电脑端";
constexpr char kQRUsedTips[] = "二维码已使用，请在电脑上刷新后重新扫描";
constexpr char kQRExpiredTips[] = "二维码已过期，请在电脑上刷新后重新扫描";

class FacadeQRCodeTest : public FacadeFixture {
protected:
    // The computer's side of a QR login: the key the service issued and the address the phone
    // reads from the code.
    struct Session {
        std::string key;
        std::string address;
    };

    // EXPECT rather than ASSERT, so a refused request still returns a Session with empty strings
    // and the test goes on.
    Session openSession()
    {
        const auto reply = control("POST", "/control/account/qr");
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return { reply.value("key", ""), reply.value("address", "") };
    }

    nlohmann::json sessionState(const std::string& key) { return control("GET", "/control/account/qr/" + key); }
};

TEST_F(FacadeQRCodeTest, ScannedAndConfirmedCodeGivesTheComputerALoginOfItsOwn)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto pin = KPLoginSSKeychainHelper::getPIN();
    const auto ticket = KPLoginSSKeychainHelper::getA2();
    const Session session = openSession();
    EXPECT_EQ(sessionState(session.key).value("state", ""), "waiting");
    // The key taken from the address must be the one the service issued.
    const auto key = facade->getQRCodeKeyFromUrl(session.address);
    ASSERT_EQ(key, session.key);

    // A scan answers with the tips, the button text and type 1, and moves the session from waiting
    // to scanned.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeScanned(key); }),
        std::string("onQRCodeKeyScannedSuccess(") + kQRScannedTips + ",确认登录,1)");
    EXPECT_EQ(sessionState(session.key).value("state", ""), "scanned");
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.confirmQRCodeLogined(); }), "onQRCodeConfirmLoginSuccess");

    const auto state = sessionState(session.key);
    EXPECT_EQ(state.value("state", ""), "confirmed");
    EXPECT_EQ(state.value("account", ""), "demo_promoter");
    // The confirmed session carries a PIN and ticket of its own, and a call made with them answers
    // code 0.
    backend::testing::SignedIn computer;
    computer.pin = state.value("pin", "");
    computer.tgt = state.value("tgt", "");
    EXPECT_NE(computer.tgt, KPLoginBase64::base64StringFromData(*ticket)) << "a ticket of the computer's own";
    const auto call = formCall("validatePztAccountRole", computer);
    ASSERT_TRUE(call);
    EXPECT_EQ(backend::testing::parseJson(call->body).value("code", -1), 0);
    // The phone's own login is as it was.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
    EXPECT_EQ(facade->a2Info()->a2(), ticket);

    // A used code: the tips and type of the answer come with the refusal.
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.confirmQRCodeLogined(); }),
        std::string("onQRCodeConfirmLoginFailed(55,text,") + kQRUsedTips + ",1)");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeScanned(key); }),
        std::string("onQRCodeKeyFailed(55,text,") + kQRUsedTips + ",1)");
}

TEST_F(FacadeQRCodeTest, CanceledExpiredAndUnknownCodes)
{
    auto facade = makeFacade();
    logIn(facade);
    const Session canceled = openSession();
    // Only the first 26 characters, the message name and its parenthesis, are compared, leaving
    // the tips and type unchecked.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeScanned(canceled.key); }).substr(0, 26),
        "onQRCodeKeyScannedSuccess(");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeloginCanceled(canceled.key); }),
        "onQRCodeCancelLoginSuccess");
    EXPECT_EQ(sessionState(canceled.key).value("state", ""), "canceled");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeloginCanceled(canceled.key); }),
        std::string("onQRCodeCancelLoginFailed(55,text,") + kQRUsedTips + ",1)");

    // Confirming a code that was not scanned is refused without tips.
    const Session waiting = openSession();
    // Without a key the cancel is refused with 1, no tips and type 3.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeloginCanceled(std::nullopt); }),
        "onQRCodeCancelLoginFailed(1,text,,3)");
    // confirmQRCodeLogined takes no key, so the waiting session's key is written into the request
    // state directly; unscanned, it is refused with 56.
    facade->tlvInfo()->update([&](KPLoginTLVInfo& info) { info.setQrCodeKey(waiting.key); });
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.confirmQRCodeLogined(); }), "onQRCodeConfirmLoginFailed(56,text,,3)");

    // 120 s by the server clock, and the code has expired.
    server_->context().clock->advance(121 * 1000);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeScanned(waiting.key); }),
        std::string("onQRCodeKeyFailed(54,text,") + kQRExpiredTips + ",1)");
    EXPECT_EQ(sessionState(waiting.key).value("state", ""), "expired");
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.confirmQRCodeScanned("no-such-key"); }), "onQRCodeKeyFailed(1,text,,3)");
}

TEST_F(FacadeQRCodeTest, ConfirmingWithoutAStoredLoginIsRefusedAndStoresNothing)
{
    auto facade = makeFacade();
    const Session session = openSession();
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.confirmQRCodeScanned(session.key); }).substr(0, 26),
        "onQRCodeKeyScannedSuccess(");
    // Without a stored login the confirmation is refused with 11, and its request carries the TLV
    // types checked below.
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.confirmQRCodeLogined(); }), "onQRCodeConfirmLoginFailed(11,text,,3)");
    const auto entries = server_->requestLog().since(0, "/applogin_v2");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().decoded.value("tlvTypes", nlohmann::json()),
        nlohmann::json({ 0x04, 0x08, 0x0a, 0x10, 0x24 }));
    // The refusal leaves the session scanned and stores no PIN or ticket on the phone.
    EXPECT_EQ(sessionState(session.key).value("state", ""), "scanned");
    EXPECT_FALSE(KPLoginSSKeychainHelper::getPIN());
    EXPECT_FALSE(KPLoginSSKeychainHelper::getA2());
    EXPECT_FALSE(facade->a2Info()->pin());
    EXPECT_FALSE(facade->keychainHelper()->existA2());
}

} // namespace
