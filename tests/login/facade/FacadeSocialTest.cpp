// The Natter and KW logins through the facade, end to end against fieldlark-backend's demo
// identities: what a social login stores and what it removes, the bind invitation of an unbound
// identity, the binding and the back-to-app login that follows it.

#include "backend/core/PublicUrl.h"
#include "harness/HangGuard.h"
#include "tests/login/facade/FacadeFixture.h"

#include <functional>

namespace {

using FacadeSupport::FacadeFixture;

constexpr char kBoundNatter[] = "nt-open-demo-promoter";
constexpr char kUnboundNatter[] = "nt-open-unbound";

class FacadeSocialTest : public FacadeFixture {
protected:
    std::string natterCode(const std::string& openID)
    {
        const auto reply = control("POST", "/control/account/social/code", { { "openID", openID } });
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("code", "");
    }

    std::string bindPage(const std::string& token) const
    {
        return std::string(backend::kAccountPagesPublicBase) + "/m/bindsocial?token=" + token;
    }
};

TEST_F(FacadeSocialTest, BoundNatterCodeLogsInAndDropsTheEarlierPasswordLogin)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto passwordTicket = facade->a2Info()->a2();
    const std::string code = natterCode(kBoundNatter);

    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.ntLoginWithCode(code); }), "onNTLoginSuccess(1)");
    EXPECT_NE(delegate_->lastUserInfo().find("王建国"), std::string::npos) << delegate_->lastUserInfo();
    // A new login, and no account: the password login's account and password are gone everywhere.
    EXPECT_FALSE(facade->account());
    EXPECT_EQ(facade->a2Info()->pin(), "demo_promoter");
    EXPECT_NE(facade->a2Info()->a2(), passwordTicket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), facade->a2Info()->a2());
    EXPECT_FALSE(KPLoginSSKeychainHelper::getAccount());
    EXPECT_FALSE(KPLoginSSKeychainHelper::getPassword());
    const KPLoginTLVInfo state = facade->tlvInfo()->snapshot();
    EXPECT_FALSE(state.account());
    EXPECT_FALSE(state.password());
    EXPECT_EQ(formCallCode(*facade->a2Info()->pin(), *facade->a2Info()->a2()), 0);
    // The token set, in the facade and the keychain.
    const auto tokens = facade->ntkwTokenInfo();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->accessToken(), "nt-access-demo-promoter");
    EXPECT_EQ(tokens->openID(), kBoundNatter);
    EXPECT_GT(tokens->expireTime(), 0);
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), "nt-access-demo-promoter");
    EXPECT_EQ(KPLoginSSKeychainHelper::getOpenID(), kBoundNatter);
    EXPECT_EQ(KPLoginSSKeychainHelper::getRefreshToken(), tokens->refreshToken());

    // A code is good for one login.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.qhntLoginWithCode(code); }), "onQHNTLoginFailed(40,text)");
}

TEST_F(FacadeSocialTest, UnboundIdentityIsInvitedToBindAndNothingIsStoredUntilItIs)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto pin = KPLoginSSKeychainHelper::getPIN();
    const auto ticket = KPLoginSSKeychainHelper::getA2();

    const std::string invitation = answerOf(facade, [&](auto& f) { f.qhntLoginWithCode(natterCode(kUnboundNatter)); });
    ASSERT_TRUE(invitation.starts_with("onQHNTJumpBind(")) << invitation;
    const std::string token = invitation.substr(15, invitation.find(',') - 15);
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(invitation, "onQHNTJumpBind(" + token + "," + bindPage(token) + ")");
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.ntLoginWithCode(natterCode(kUnboundNatter)); }),
        "onNTLoginFailed(35,text)");
    const std::string kwInvitation
        = answerOf(facade, [](auto& f) { f.qhkwLoginWithOpenID("kw-open-unbound", "kw-access-unbound"); });
    EXPECT_TRUE(kwInvitation.starts_with("onQHKWJumpBind(")) << kwInvitation;
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.kwLoginWithOpenID("kw-open-unbound", "kw-access-unbound"); }),
        "onKWLoginFailed(37,text)");
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.kwLoginWithOpenID("kw-open-unbound", "wrong-token"); }),
        "onKWLoginFailed(41,text)");
    // Nothing of the invitations was stored.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), "demo_promoter");
    EXPECT_FALSE(KPLoginSSKeychainHelper::getAccessToken());
    EXPECT_EQ(facade->ntkwTokenInfo(), KPLoginNTKWTokenInfo());

    // The bind page binds the identity to an account; the token then logs that account in, once.
    EXPECT_FALSE(
        control("POST", "/control/account/social/bind", { { "token", "unknown" }, { "account", "zhao_promoter" } })
            .value("ok", true));
    ASSERT_TRUE(control("POST", "/control/account/social/bind", { { "token", token }, { "account", "zhao_promoter" } })
                    .value("ok", false));
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.backToAppWithToken(token); }), "onBackToAppSuccess");
    EXPECT_EQ(facade->a2Info()->pin(), "zhao@fieldlark");
    EXPECT_FALSE(facade->account());
    EXPECT_FALSE(KPLoginSSKeychainHelper::getAccount());
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), "nt-access-unbound");
    EXPECT_EQ(facade->ntkwTokenInfo(), KPLoginNTKWTokenInfo()) << "the back-to-app login leaves ntkwTokenInfo";
    EXPECT_EQ(formCallCode(*facade->a2Info()->pin(), *facade->a2Info()->a2()), 0);
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.backToAppWithToken(token); }), "onBackToAppFailed(40,text)");
    // From now on the identity logs in.
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.qhntLoginWithCode(natterCode(kUnboundNatter)); }),
        "onQHNTLoginSuccess");
}

TEST_F(FacadeSocialTest, ForcedTokenRefusalReplacesTheKeychainsTokenSetOnly)
{
    auto facade = makeFacade();
    KPLoginSSKeychainHelper::saveAccessToken("old-access", 60, "old-refresh", "old-open", "old-scope");
    const auto stateBefore = facade->tlvInfo()->snapshot();
    forceStatus("demo_promoter", 36);
    EXPECT_EQ(answerOf(facade,
                  [](auto& f) { f.kwLoginWithOpenID("kw-open-demo-promoter", "kw-access-demo-promoter"); }),
        "onKWLoginFailed(36,text)");
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), "kw-access-demo-promoter");
    EXPECT_EQ(KPLoginSSKeychainHelper::getOpenID(), "kw-open-demo-promoter");
    EXPECT_EQ(KPLoginSSKeychainHelper::getScope(), "get_user_info");
    EXPECT_EQ(facade->ntkwTokenInfo(), KPLoginNTKWTokenInfo());
    EXPECT_FALSE(KPLoginSSKeychainHelper::getPIN()) << "no login was stored";
    EXPECT_EQ(facade->tlvInfo()->snapshot().pin(), stateBefore.pin());

    // Unforced, the KW identity logs in with its union type.
    EXPECT_EQ(answerOf(facade,
                  [](auto& f) { f.qhkwLoginWithOpenID("kw-open-demo-promoter", "kw-access-demo-promoter"); }),
        "onQHKWLoginSuccess");
    EXPECT_EQ(facade->ntkwTokenInfo()->accessToken(), "kw-access-demo-promoter");
}

TEST_F(FacadeSocialTest, AfterLogoutASocialLoginKeepsItsTokenSetInTheKeychainOnly)
{
    auto facade = makeFacade();
    logIn(facade);
    facade->logout();
    ASSERT_TRUE(awaitCommands(2));
    EXPECT_FALSE(facade->ntkwTokenInfo());
    EXPECT_EQ(answerOf(facade, [&](auto& f) { f.ntLoginWithCode(natterCode(kBoundNatter)); }), "onNTLoginSuccess(1)");
    EXPECT_FALSE(facade->ntkwTokenInfo());
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), "nt-access-demo-promoter");
    EXPECT_EQ(facade->a2Info()->pin(), "demo_promoter");
}

// The login is saved on the request's worker whatever becomes of the delegate; a delegate gone
// before the answer hears nothing.
TEST_F(FacadeSocialTest, DelegateGoneBeforeTheAnswerHearsNothingWhileTheLoginIsSaved)
{
    auto facade = makeFacade();
    auto screen = std::make_shared<FacadeSupport::RecordingDelegate>();
    facade->setNtLoginDelegate(screen);
    std::weak_ptr<FacadeSupport::RecordingDelegate> watch = screen;
    facade->ntLoginWithCode(natterCode(kBoundNatter));
    screen.reset();
    EXPECT_TRUE(watch.expired()) << "the facade kept no reference";
    // The token set is the last thing saved.
    ASSERT_TRUE(fieldlark::test::runUntil([] { return KPLoginSSKeychainHelper::getAccessToken().has_value(); }));
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccessToken(), "nt-access-demo-promoter");
    EXPECT_EQ(facade->a2Info()->pin(), "demo_promoter");
    // The next answer comes after the dropped one, on the main queue, to the delegate of its slot.
    EXPECT_EQ(answerOf(facade, [](auto& f) { f.needAuthCode(); }), "onNoNeedAuthCode");
}

} // namespace
