// Tickets end to end: the refresh renews only the ticket and its times, the login check follows
// the stored ticket's age, logout gives the ticket up at the service, and the two mended faults
// around them (a success without a login; a late logout answer).

#include "tests/login/facade/FacadeFixture.h"

#include "backend/core/BackendContext.h"
#include "harness/HangGuard.h"
#include "login/codec/KPLoginCryptHelper.h"

namespace {

using FacadeSupport::FacadeFixture;

class FacadeTicketTest : public FacadeFixture {
protected:
    void setLifetimes(int expired, int refresh)
    {
        const auto reply = control("POST", "/control/account/tickets",
            { { "expiredInterval", expired }, { "refreshInterval", refresh } });
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // Moves the phone's clock; the service's clock moves with it.
    void age(double seconds)
    {
        platform::RunLoop::main().advance(seconds);
        server_->context().clock->advance(static_cast<int64_t>(seconds * 1000));
    }
};

TEST_F(FacadeTicketTest, RefreshRenewsOnlyTheTicketAndItsTimes)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto pin = facade->a2Info()->pin();
    const auto oldTicket = facade->a2Info()->a2();
    const auto oldCreated = facade->a2Info()->a2CreateTime();
    setLifetimes(7200, 3600);
    age(5);

    delegate_->clear();
    facade->refreshTGTWithA2(std::nullopt, std::nullopt);
    ASSERT_TRUE(awaitCalls(1, facade));
    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshTGTSuccess" }));

    const auto newTicket = facade->a2Info()->a2();
    ASSERT_TRUE(newTicket);
    EXPECT_NE(newTicket, oldTicket);
    EXPECT_EQ(facade->a2Info()->pin(), pin);
    EXPECT_GT(*facade->a2Info()->a2CreateTime(), *oldCreated);
    EXPECT_EQ(facade->a2Info()->a2ExpiredInterval(), 7200);
    EXPECT_EQ(facade->a2Info()->a2RefreshInterval(), 3600);
    EXPECT_EQ(facade->account(), "demo_promoter");
    const KPLoginTLVInfo state = facade->tlvInfo()->snapshot();
    EXPECT_EQ(state.tgtA2(), newTicket);
    EXPECT_EQ(state.pin(), pin);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), newTicket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2ExpiredInterval(), 7200);
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
    EXPECT_EQ(KPLoginSSKeychainHelper::getAccount(), "demo_promoter");
    EXPECT_EQ(KPLoginSSKeychainHelper::getPassword(), KPLoginCryptHelper::md5("fieldlark123"));
    EXPECT_EQ(formCallCode(*pin, *newTicket), 0);

    // A ticket the service does not know is refused and changes nothing.
    delegate_->clear();
    facade->refreshTGTWithA2(KPLoginBytes { 1, 2, 3 }, std::nullopt);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshTGTFailed(11,text)" }));
    EXPECT_EQ(facade->a2Info()->a2(), newTicket);
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), newTicket);
}

TEST_F(FacadeTicketTest, LoginCheckFollowsTheStoredTicketsAge)
{
    setLifetimes(120, 60);
    auto facade = makeFacade();
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 0);
    logIn(facade);
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 4);

    // Due for refresh: the check refreshes the ticket.
    age(61);
    const auto before = facade->a2Info()->a2();
    delegate_->clear();
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 3);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshTGTSuccess" }));
    EXPECT_NE(facade->a2Info()->a2(), before);

    // Past its lifetime: the check logs in again with the stored account and password.
    age(121);
    delegate_->clear();
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 2);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationSuccess" }));
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 4);
}

TEST_F(FacadeTicketTest, LogoutGivesTheTicketUpAtTheService)
{
    auto facade = makeFacade();
    logIn(facade);
    const std::string pin = *facade->a2Info()->pin();
    const KPLoginBytes ticket = *facade->a2Info()->a2();
    ASSERT_EQ(formCallCode(pin, ticket), 0);
    // A refreshed ticket belongs to the same login and goes with it.
    facade->refreshTGTWithA2(std::nullopt, std::nullopt);
    ASSERT_TRUE(awaitCalls(2, facade));
    const KPLoginBytes refreshed = *facade->a2Info()->a2();

    facade->logout();
    EXPECT_FALSE(facade->a2Info()->pin());
    EXPECT_FALSE(facade->ntkwTokenInfo());
    EXPECT_TRUE(facade->keychainHelper()->existUser());
    EXPECT_FALSE(facade->keychainHelper()->existA2());
    EXPECT_EQ(facade->account(), "demo_promoter");
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return !facade->tlvInfo()->snapshot().tgtA2(); }));
    EXPECT_FALSE(facade->tlvInfo()->snapshot().pin());

    EXPECT_NE(formCallCode(pin, ticket), 0) << "the login's ticket is refused after logout";
    EXPECT_NE(formCallCode(pin, refreshed), 0);
    facade->checkLogin();
    EXPECT_EQ(facade->loginStatus(), 1);
    // The next start offers the account but no login.
    auto restarted = makeFacade();
    EXPECT_EQ(restarted->account(), "demo_promoter");
    EXPECT_FALSE(restarted->a2Info()->a2());
}

// A login answered with success but without its pin or ticket is a bad answer: nothing is saved.
TEST_F(FacadeTicketTest, SuccessWithoutPinOrTicketSavesNothing)
{
    auto facade = makeFacade();
    logIn(facade);
    const auto pin = facade->a2Info()->pin();
    const auto ticket = facade->a2Info()->a2();
    for (const int16_t omitted : { 0x10, 0x0a }) {
        SCOPED_TRACE("without TLV " + std::to_string(omitted));
        const auto reply
            = control("POST", "/control/account/omit", { { "mainCmd", 2 }, { "subCmd", 6 }, { "types", { omitted } } });
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
        delegate_->clear();
        logIn(facade);
        EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationError(-102)" }));
        EXPECT_EQ(facade->a2Info()->pin(), pin);
        EXPECT_EQ(facade->a2Info()->a2(), ticket);
        EXPECT_EQ(facade->tlvInfo()->snapshot().pin(), pin);
        EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin);
        EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
    }
    // The same for a ticket refresh that brings no ticket.
    ASSERT_TRUE(control("POST", "/control/account/omit", { { "mainCmd", 3 }, { "subCmd", 2 }, { "types", { 0x0a } } })
                    .value("ok", false));
    delegate_->clear();
    facade->refreshTGTWithA2(std::nullopt, std::nullopt);
    ASSERT_TRUE(awaitCalls(1, facade));
    EXPECT_EQ(delegate_->calls(), std::vector<std::string>({ "onRefreshTGTError(-102)" }));
    EXPECT_EQ(KPLoginSSKeychainHelper::getA2(), ticket);
}

// A logout answer that arrives after a new login has succeeded leaves that login in place.
TEST_F(FacadeTicketTest, LateLogoutAnswerKeepsALoginMadeMeanwhile)
{
    auto facade = makeFacade();
    logIn(facade);
    const KPLoginBytes first = *facade->a2Info()->a2();
    const int64_t held = holdRequests({ { "mainCmd", 3 }, { "subCmd", 3 }, { "times", 1 } }, true);
    facade->logout();
    delegate_->clear();
    logIn(facade);
    ASSERT_EQ(delegate_->calls(), std::vector<std::string>({ "onVerificationSuccess" }));
    const KPLoginBytes second = *facade->a2Info()->a2();
    ASSERT_NE(second, first);
    releaseHeld(held, true);
    // The logout's own login report is sent once its answer is in hand, right before the answer
    // is handled: with it received, an unconditional clearing would have happened by now.
    ASSERT_TRUE(fieldlark::test::runUntil([&] {
        for (const auto& report :
            control("GET", "/control/reports?kind=login").value("reports", nlohmann::json::array()))
            if (report.value("mainCmd", 0) == 3 && report.value("subCmd", 0) == 3)
                return true;
        return false;
    }));
    platform::RunLoop::main().runPending();
    const KPLoginTLVInfo state = facade->tlvInfo()->snapshot();
    EXPECT_EQ(state.tgtA2(), second);
    ASSERT_TRUE(state.pin());
    EXPECT_EQ(state.pin(), facade->a2Info()->pin());
    EXPECT_NE(formCallCode(*state.pin(), first), 0);
    EXPECT_EQ(formCallCode(*state.pin(), second), 0);
}

} // namespace
