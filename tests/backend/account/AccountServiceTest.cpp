// The account service and the monitoring endpoint of fieldlark-backend, body in and reply out,
// against a seeded database: the frames come from the login library's own encoder, as the app
// writes them.

#include "backend/account/AccountService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "backend/account/AccountPhoneCodes.h"
#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"
#include "backend/core/Database.h"
#include "backend/core/TicketStore.h"
#include "backend/demo/DemoSeed.h"
#include "backend/monitoring/MonitoringEndpoint.h"
#include "harness/LoginEngineSupport.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"
#include "login/codec/tlv/KPLoginTLVPushOrder.h"
#include "login/services/ticket/KPLoginService0x2x9.h"
#include "tests/login/LoginTestSupport.h"

using backend::AccountFault;
using backend::AccountFaultKind;
using backend::AccountReply;
using backend::AccountTransport;

namespace {

// Every request here carries this seq, and each answer the service accepts is expected to echo it.
constexpr int32_t kServiceSeq = 0x1234ABCD;
// The reply is enciphered with the request's key, so readAnswer can decipher it with this same
// key.
const std::string kServiceKey = "0123456789abcdef";

// Builds a plain request frame: the header, then the TLVs KPLoginTLVPushOrder lists for
// serviceType, then the header patched with the command pair. The TLVs and the command pair come
// from separate arguments, so tests can put one service type's TLVs under another command.
KPLoginBytes frameFor(const KPLoginTLVInfo& info, int32_t serviceType, int16_t main, int16_t sub)
{
    KPLoginTLVEncoder encoder(std::make_shared<KPLoginTLVInfo>(info));
    encoder.pushHeader();
    KPLoginTLVPushOrder::pushTLVs(serviceType, encoder);
    encoder.patchHeader(main, sub);
    return encoder.getData();
}

// A login (service type 38, command 2/6) with the given credentials, enciphered as the app sends
// it; facadeState fills the client state with kServiceSeq.
std::string loginBody(const std::string& account, const std::string& password)
{
    const KPLoginTLVInfo info = LoginEngineSupport::facadeState(account, password, kServiceSeq);
    return *KPLoginRequestCryptor::encryptMsg(frameFor(info, 38, 2, 6), kServiceKey);
}

// Gives nullopt both when the body does not decipher with kServiceKey and when its TLVs do not
// decode, so callers see an empty or garbled reply as a missing answer.
std::optional<KPLoginResponseInfo> readAnswer(const AccountReply& reply)
{
    auto message = KPLoginRequestCryptor::decryptMsg(reply.body, kServiceKey);
    if (!message)
        return std::nullopt;
    return KPLoginTLVDecoder(*message).getResponseInfo();
}

// Each test gets its own seeded database in a fresh temp directory, and a service built on a
// shared context and fault list; the service is called directly through answer(), not over HTTP.
class AccountServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid and a counter keep directories apart between processes and between tests in one
        // process; remove_all clears one left behind under a reused pid.
        static std::atomic<int> counter { 0 };
        dir_ = std::filesystem::temp_directory_path()
            / ("fieldlark-account-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        auto db = backend::Database::open(dir_ / "backend.sqlite");
        ASSERT_TRUE(db.hasValue()) << db.error().message;
        context_ = std::make_shared<backend::BackendContext>(db.value());
        // The seed is stamped with the context clock's time, the same clock the tests later
        // advance.
        auto seeded = backend::DemoSeed::seed(*db.value(), context_->clock->nowMs());
        ASSERT_TRUE(seeded.hasValue()) << seeded.error().message;
        // The service holds this same fault list, so faults added through addFault apply to the
        // next post.
        faults_ = std::make_shared<backend::AccountFaults>();
        service_ = std::make_unique<backend::AccountService>(context_, faults_);
    }

    void TearDown() override
    {
        // The service is released before the context it was built on; the error_code overload
        // keeps a failed removal from throwing during teardown.
        service_.reset();
        context_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // HTTPS is the default transport; the fault cases pass Http to show faults that depend on the
    // transport.
    AccountReply post(const std::string& body, AccountTransport transport = AccountTransport::Https)
    {
        return service_->answer(body, transport);
    }

    void addFault(const nlohmann::json& json)
    {
        // A description fromJson refuses fails the test with the reason it gave, and nothing is
        // added to the list.
        std::string why;
        auto fault = AccountFault::fromJson(json, why);
        ASSERT_TRUE(fault) << why;
        faults_->add(*fault);
    }

    std::filesystem::path dir_;
    std::shared_ptr<backend::BackendContext> context_;
    std::shared_ptr<backend::AccountFaults> faults_;
    std::unique_ptr<backend::AccountService> service_;
};

TEST_F(AccountServiceTest, DemoPromoterLogsInWithATicketTheServicesAccept)
{
    const AccountReply reply = post(loginBody("demo_promoter", "fieldlark123"));
    ASSERT_EQ(reply.httpStatus, 200);
    auto answer = readAnswer(reply);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->seq(), kServiceSeq);
    EXPECT_EQ(answer->status(), 0);
    EXPECT_EQ(answer->pin(), "demo_promoter");
    EXPECT_GT(answer->refreshInterval(), 0);
    EXPECT_GT(answer->expiredInterval(), answer->refreshInterval());
    ASSERT_TRUE(answer->tgtA2());
    // The A2 bytes are exactly the ticket store's ticket length.
    EXPECT_EQ(answer->tgtA2()->size(), backend::TicketStore::kTicketBytes);

    // The A2 bytes are a ticket of that account, as the ticket headers of every form call name it.
    const std::string tgt = KPLoginBase64::base64StringFromData(*answer->tgtA2());
    // The Base64 text of the A2 bytes is the tgt key the store finds the ticket by.
    auto ticket = context_->tickets->findByTgt(tgt);
    ASSERT_TRUE(ticket.hasValue());
    ASSERT_TRUE(ticket.value());
    auto account = context_->accounts->findByAccount("demo_promoter");
    ASSERT_TRUE(account.hasValue() && account.value());
    EXPECT_EQ(ticket.value()->accountId, account.value()->id);
    EXPECT_FALSE(ticket.value()->isExpiredAt(context_->clock->nowMs()));
    // The log never holds the password digest.
    EXPECT_EQ(reply.decoded.dump().find(KPLoginCryptHelper::md5("fieldlark123")), std::string::npos);
}

TEST_F(AccountServiceTest, RefusalsCarryTheStatusAndTheServicesText)
{
    // The locked account has the demo password, so its refusal comes from the lock and not from
    // the credentials.
    backend::Account locked;
    locked.account = "locked_promoter";
    locked.passwordMd5 = KPLoginCryptHelper::md5("fieldlark123");
    locked.pin = "locked_promoter";
    locked.roles = { backend::kPromoterRole };
    locked.locked = true;
    ASSERT_TRUE(context_->accounts->create(locked).hasValue());

    KPLoginTLVInfo refresh = LoginEngineSupport::facadeState("demo_promoter", "fieldlark123", kServiceSeq);
    // A command pair outside the service's table.
    const std::string unknownCommand = *KPLoginRequestCryptor::encryptMsg(frameFor(refresh, 50, 9, 9), kServiceKey);
    // Service type 72's TLVs pushed under the login's command pair 2/6; the table expects status 2
    // for this frame.
    const std::string loginWithoutAccount
        = *KPLoginRequestCryptor::encryptMsg(frameFor(refresh, 72, 2, 6), kServiceKey);

    const struct {
        const char* name;
        std::string body;
        uint8_t status;
        const char* text;
        bool welcomeUrl;
    } cases[] = {
        { "wrong password", loginBody("demo_promoter", "fieldlark124"), 1, "账户名与密码不匹配，请重新输入", false },
        { "unknown account", loginBody("nobody", "fieldlark123"), 1, "账户名与密码不匹配，请重新输入", false },
        { "empty password digest",
            *KPLoginRequestCryptor::encryptMsg(frameFor(
                                                   [] {
                                                       auto i = LoginEngineSupport::facadeState("demo_promoter", "",
                                                           kServiceSeq);
                                                       // setPassword("") runs after facadeState, so the
                                                       // frame's password field is empty whatever
                                                       // facadeState set from the empty text.
                                                       i.setPassword("");
                                                       return i;
                                                   }(),
                                                   38, 2, 6),
                kServiceKey),
            1, "账户名与密码不匹配，请重新输入", false },
        { "locked account", loginBody("locked_promoter", "fieldlark123"), 103, "账户已被锁定，请找回密码后再登录",
            true },
        { "login without its TLVs", loginWithoutAccount, 2, "请求格式错误", false },
        { "command not offered", unknownCommand, 9, "该功能暂未开放", false },
    };
    // Every refusal echoes the request's seq and carries a status and text but no ticket or pin;
    // only the locked account also gets a welcome URL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = readAnswer(post(c.body));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->seq(), kServiceSeq);
        EXPECT_EQ(answer->status(), c.status);
        EXPECT_EQ(answer->errorMessage(), c.text);
        EXPECT_FALSE(answer->tgtA2());
        EXPECT_FALSE(answer->pin());
        EXPECT_EQ(answer->welcomeUrl().has_value(), c.welcomeUrl);
    }
}

TEST_F(AccountServiceTest, BodiesThatAreNoRequestAreRefusedPlainly)
{
    // An answer frame sent as a request body: it is enciphered and well formed, and the table
    // expects HTTP 200 with status 2 for it, while the cases above it fail earlier with HTTP 400
    // and no answer.
    KPLoginBytes refusedType = LoginTestSupport::answerFrame(kServiceSeq, 0, "0003 0000");
    // Ten zero bytes enciphered properly, so deciphering succeeds but the message is shorter than
    // a header.
    KPLoginBytes shortMessage(10, 0);
    const struct {
        const char* name;
        std::string body;
        int httpStatus;
        std::optional<uint8_t> status;
    } cases[] = {
        { "empty", "", 400, std::nullopt },
        { "not Base64 of anything", "%%%%", 400, std::nullopt },
        { "key without ciphertext",
            KPLoginBase64::base64StringFromDataFlags(LoginTestSupport::bytesFromText(kServiceKey), 2), 400,
            std::nullopt },
        { "shorter than a header", *KPLoginRequestCryptor::encryptMsg(shortMessage, kServiceKey), 400, std::nullopt },
        { "header with a type requests never carry", *KPLoginRequestCryptor::encryptMsg(refusedType, kServiceKey), 200,
            uint8_t { 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountReply reply = post(c.body);
        EXPECT_EQ(reply.httpStatus, c.httpStatus);
        auto answer = readAnswer(reply);
        EXPECT_EQ(answer.has_value(), c.status.has_value());
        if (answer && c.status) {
            EXPECT_EQ(answer->status(), *c.status);
            EXPECT_EQ(answer->seq(), kServiceSeq);
        }
    }
}

TEST_F(AccountServiceTest, ScriptedFaultsBreakTheAnswerAsNamed)
{
    // Empty means no body at all, Undecipherable a body that does not decipher with the key,
    // Undecodable one that deciphers but whose TLVs do not decode, and WrongSeq an answer carrying
    // another seq.
    enum class Expect { Accepted, Empty, Undecipherable, Undecodable, WrongSeq };
    // Scoped faults leave other requests alone: emptyOverHttps spares the Http post, and a fault
    // for mainCmd 3 leaves the login (2/6) answered normally.
    const struct {
        const char* name;
        nlohmann::json fault;
        AccountTransport transport;
        Expect expect;
        int httpStatus;
        uint8_t status;
    } cases[] = {
        { "empty over https", { { "fault", "emptyOverHttps" } }, AccountTransport::Https, Expect::Empty, 200, 0 },
        { "empty over https spares http", { { "fault", "emptyOverHttps" } }, AccountTransport::Http, Expect::Accepted,
            200, 0 },
        { "empty", { { "fault", "empty" } }, AccountTransport::Http, Expect::Empty, 200, 0 },
        { "wrong seq", { { "fault", "wrongSeq" } }, AccountTransport::Https, Expect::WrongSeq, 200, 0 },
        { "refused TLV", { { "fault", "refusedTlv" } }, AccountTransport::Https, Expect::Undecodable, 200, 0 },
        { "truncated", { { "fault", "truncated" } }, AccountTransport::Https, Expect::Undecodable, 200, 0 },
        { "garbage", { { "fault", "garbageBase64" } }, AccountTransport::Https, Expect::Undecipherable, 200, 0 },
        { "HTTP 500", { { "httpStatus", 500 } }, AccountTransport::Https, Expect::Accepted, 500, 0 },
        { "forced status", { { "status", 6 }, { "errorMessage", "请输入验证码" } }, AccountTransport::Https,
            Expect::Accepted, 200, 6 },
        { "other command", { { "mainCmd", 3 }, { "fault", "empty" } }, AccountTransport::Https, Expect::Accepted, 200,
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first means each case meets only its own fault.
        faults_->clear();
        addFault(c.fault);
        const AccountReply reply = post(loginBody("demo_promoter", "fieldlark123"), c.transport);
        EXPECT_EQ(reply.httpStatus, c.httpStatus);
        auto message = KPLoginRequestCryptor::decryptMsg(reply.body, kServiceKey);
        auto answer = message ? KPLoginTLVDecoder(*message).getResponseInfo() : std::nullopt;
        switch (c.expect) {
        case Expect::Accepted:
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->seq(), kServiceSeq);
            EXPECT_EQ(answer->status(), c.status);
            break;
        case Expect::Empty:
            EXPECT_TRUE(reply.body.empty());
            break;
        case Expect::Undecipherable:
            EXPECT_FALSE(reply.body.empty());
            EXPECT_FALSE(message);
            break;
        case Expect::Undecodable:
            EXPECT_TRUE(message);
            EXPECT_FALSE(answer);
            break;
        case Expect::WrongSeq:
            ASSERT_TRUE(answer);
            EXPECT_NE(answer->seq(), kServiceSeq);
            break;
        }
    }
}

TEST_F(AccountServiceTest, FaultCountsOnlyTheHitsItApplies)
{
    // Two uses scoped to HTTPS and the login: the Http post is answered without using one up, the
    // next two HTTPS posts come back empty, the fourth is answered, and the spent fault leaves the
    // list.
    addFault({ { "fault", "emptyOverHttps" }, { "mainCmd", 2 }, { "subCmd", 6 }, { "times", 2 } });
    EXPECT_TRUE(post(loginBody("demo_promoter", "fieldlark123"), AccountTransport::Http).body.size() > 0);
    EXPECT_TRUE(post(loginBody("demo_promoter", "fieldlark123")).body.empty());
    EXPECT_TRUE(post(loginBody("demo_promoter", "fieldlark123")).body.empty());
    EXPECT_FALSE(post(loginBody("demo_promoter", "fieldlark123")).body.empty());
    EXPECT_TRUE(faults_->list().empty());
}

TEST_F(AccountServiceTest, FaultDescriptionsAreChecked)
{
    // Refused descriptions: not an object, an unknown fault name, a fault that is a number, status
    // 256, httpStatus 99, a delay of 120001 ms, zero uses, mainCmd 70000, and an empty object;
    // each must give a reason.
    const nlohmann::json bad[] = {
        nlohmann::json::array(),
        { { "fault", "melt" } },
        { { "fault", 3 } },
        { { "status", 256 } },
        { { "httpStatus", 99 } },
        { { "delayMs", 120001 } },
        { { "times", 0 } },
        { { "mainCmd", 70000 }, { "fault", "empty" } },
        nlohmann::json::object(),
    };
    for (const auto& json : bad) {
        SCOPED_TRACE(json.dump());
        std::string why;
        EXPECT_FALSE(AccountFault::fromJson(json, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(AccountServiceTest, MonitoringEndpointRecordsReportsWithTheirTLVs)
{
    // The endpoint reads Base64 frames (flags 2) and keeps what it reads in records; the login
    // report is service type 1 under command 2/6, the online report type 2 under 0/2.
    auto records = std::make_shared<backend::MonitoringRecords>();
    backend::MonitoringEndpoint endpoint(records, context_->clock);

    KPLoginTLVInfo info = LoginEngineSupport::facadeState("demo_promoter", "fieldlark123", kServiceSeq);
    info.setPin("demo_promoter");
    info.setElapsedTime(1234);
    info.setReplyCode(255);
    const auto login = endpoint.receive(KPLoginBase64::base64StringFromDataFlags(frameFor(info, 1, 2, 6), 2),
        backend::MonitoringRecord::Kind::LoginReport);
    ASSERT_EQ(login.httpStatus, 200);
    ASSERT_TRUE(login.record);
    EXPECT_EQ(login.record->mainCmd, 2);
    EXPECT_EQ(login.record->subCmd, 6);
    EXPECT_EQ(login.record->elapsedMs, 1234);
    EXPECT_EQ(login.record->replyCode, 255);
    EXPECT_EQ(login.record->account, "demo_promoter");
    // frameFor pushed exactly the TLV order KPLoginTLVPushOrder gives for type 1, so the endpoint
    // finds the order matching.
    EXPECT_TRUE(login.record->pushOrderMatches);
    // The reply body is Base64 of a TLV frame echoing the report's seq.
    auto echo = KPLoginTLVDecoder(KPLoginBase64::dataFromBase64StringFlags(login.body, 2)).getResponseInfo();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->seq(), kServiceSeq);

    info.setReportType(3);
    const auto online = endpoint.receive(KPLoginBase64::base64StringFromDataFlags(frameFor(info, 2, 0, 2), 2),
        backend::MonitoringRecord::Kind::OnlineReport);
    ASSERT_TRUE(online.record);
    EXPECT_EQ(online.record->reportType, 3);
    EXPECT_EQ(online.record->client.value("appName", ""), "FieldlarkManager");

    // A body that yields no report gets HTTP 400 and no record, so the records still hold only the
    // two good reports.
    const auto bad = endpoint.receive("AAAA", backend::MonitoringRecord::Kind::OnlineReport);
    EXPECT_EQ(bad.httpStatus, 400);
    EXPECT_FALSE(bad.record);
    EXPECT_EQ(records->since(0).size(), 2u);
}

} // namespace

namespace {

// A request frame of the command pair carrying exactly these TLV types.
std::string offeringBody(const KPLoginTLVInfo& info, int16_t main, int16_t sub, std::initializer_list<int16_t> types)
{
    // Unlike frameFor, this pushes exactly the listed TLV types, so a case can leave out a field a
    // command needs.
    KPLoginTLVEncoder encoder(std::make_shared<KPLoginTLVInfo>(info));
    encoder.pushHeader();
    for (int16_t type : types)
        encoder.pushTLV(type);
    encoder.patchHeader(main, sub);
    return *KPLoginRequestCryptor::encryptMsg(encoder.getData(), kServiceKey);
}

// Each piece of hostile input to the phone, social and QR-code commands is refused with a status,
// the service goes on answering, and no account changes.
TEST_F(AccountServiceTest, HostileInputToThePhoneSocialAndQRCommandsIsRefused)
{
    // Accounts are listed before the hostile commands and compared field by field after them.
    const auto accountsBefore = context_->accounts->list();
    ASSERT_TRUE(accountsBefore.hasValue());
    // Starts each case from the demo promoter's login state and applies that case's change to a
    // copy.
    auto state = [](auto change) {
        KPLoginTLVInfo info = LoginEngineSupport::facadeState("demo_promoter", "fieldlark123", kServiceSeq);
        change(info);
        return info;
    };
    // 0xFF and 0xFE never occur in UTF-8, so this text is not UTF-8 at any position; longNumber is
    // a thousand digits.
    const std::string notUtf8 = "\xff\xfe\x80";
    const std::string longNumber(1000, '1');
    // A missing TLV gets status 2 whatever the command; the other statuses are the ones the table
    // expects each command to give for its bad value.
    const struct {
        const char* name;
        std::string body;
        uint8_t status;
    } cases[] = {
        { "SMS password without the number", offeringBody(state([](auto&) {}), 4, 1, { 0x04, 0x08 }), 2 },
        { "SMS password without the device",
            offeringBody(state([](auto& i) { i.setPhoneNumber("13900001111"); }), 4, 1, { 0x08, 0x19 }), 2 },
        { "1,000-digit number",
            offeringBody(state([&](auto& i) { i.setPhoneNumber(longNumber); }), 4, 1, { 0x04, 0x08, 0x19 }), 20 },
        { "number with a full-width digit",
            offeringBody(state([](auto& i) { i.setPhoneNumber("1381234000１"); }), 4, 2, { 0x04, 0x08, 0x19, 0x1a }),
            20 },
        { "register with a password not UTF-8",
            offeringBody(state([&](auto& i) {
                i.setPhoneNumber("13900001111");
                i.setMessagePwd(notUtf8);
            }),
                4, 2, { 0x04, 0x08, 0x19, 0x1a }),
            24 },
        { "code not UTF-8",
            offeringBody(state([&](auto& i) {
                i.setPhoneNumber("13812340001");
                i.setMessagePwd(notUtf8);
            }),
                4, 5, { 0x04, 0x08, 0x19, 0x1a }),
            24 },
        { "password that is no digest",
            offeringBody(state([&](auto& i) {
                i.setPhoneNumber("13812340001");
                i.setMessagePwd(notUtf8 + "x");
            }),
                4, 6, { 0x04, 0x08, 0x19, 0x1a }),
            26 },
        { "Natter code not UTF-8",
            offeringBody(state([&](auto& i) { i.setNtCode(notUtf8); }), 5, 1, { 0x04, 0x08, 0x1c }), 40 },
        { "NT login without its code", offeringBody(state([](auto&) {}), 5, 8, { 0x04, 0x08 }), 2 },
        { "KW login without its token", offeringBody(state([](auto&) {}), 5, 9, { 0x04, 0x08 }), 2 },
        { "KW login of nobody",
            offeringBody(state([&](auto& i) {
                i.setKwOpenID(longNumber);
                i.setKwAccessToken(notUtf8);
            }),
                5, 9, { 0x04, 0x08, 0x20 }),
            41 },
        { "back to app with a long token",
            offeringBody(state([&](auto& i) { i.setToken(longNumber); }), 5, 4, { 0x11 }), 40 },
        { "QR scan of a long key",
            offeringBody(state([&](auto& i) { i.setQrCodeKey(longNumber); }), 7, 3, { 0x04, 0x08, 0x24 }), 1 },
        { "QR confirm with a forged ticket",
            offeringBody(state([](auto& i) {
                i.setPin("demo_promoter");
                i.setTgtA2(KPLoginBytes(32, 7));
                i.setQrCodeKey("k");
            }),
                7, 4, { 0x04, 0x08, 0x0a, 0x10, 0x24 }),
            11 },
        { "QR cancel without the key", offeringBody(state([](auto&) {}), 7, 6, { 0x04, 0x08 }), 2 },
    };
    // Each refusal is still HTTP 200 with an answer that deciphers, echoes the seq, carries a
    // non-empty error text and no ticket.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountReply reply = post(c.body);
        EXPECT_EQ(reply.httpStatus, 200);
        const auto answer = readAnswer(reply);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status(), c.status);
        EXPECT_EQ(answer->seq(), kServiceSeq);
        EXPECT_TRUE(answer->errorMessage() && !answer->errorMessage()->empty());
        EXPECT_FALSE(answer->tgtA2());
    }
    // The service goes on answering, and every account is as it was.
    const auto login = readAnswer(post(loginBody("demo_promoter", "fieldlark123")));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status(), 0);
    const auto accountsAfter = context_->accounts->list();
    ASSERT_TRUE(accountsAfter.hasValue());
    ASSERT_EQ(accountsAfter.value().size(), accountsBefore.value().size());
    // Accounts are compared by position in the two lists.
    for (size_t i = 0; i < accountsBefore.value().size(); ++i) {
        EXPECT_EQ(accountsAfter.value()[i].account, accountsBefore.value()[i].account);
        EXPECT_EQ(accountsAfter.value()[i].phone, accountsBefore.value()[i].phone);
        EXPECT_EQ(accountsAfter.value()[i].passwordMd5, accountsBefore.value()[i].passwordMd5);
    }
}

// A command of `serviceType` from the demo promoter's phone, with `change` applied to its state.
template <typename Change>
std::string commandBody(int32_t serviceType, Change change)
{
    KPLoginTLVInfo info = LoginEngineSupport::facadeState("demo_promoter", "fieldlark123", kServiceSeq);
    change(info);
    // The command pair comes from KPLoginTLVPushOrder's table; an unknown type gives an empty
    // body, which gets no answer and so reads as 255 in statusOf.
    const auto* command = KPLoginTLVPushOrder::commandForServiceType(serviceType);
    if (!command)
        return {};
    return *KPLoginRequestCryptor::encryptMsg(frameFor(info, serviceType, command->mainCmd, command->subCmd),
        kServiceKey);
}

// The reset flow's service types: send a code to a number, verify a code, set the password.
constexpr int32_t kSendResetCodeType = 68;
constexpr int32_t kVerifyCodeType = 69;
constexpr int32_t kSetPasswordType = 70;
const std::string kDemoPhone = "13812340001";

class AccountLimitsTest : public AccountServiceTest {
protected:
    uint8_t statusOf(const std::string& body)
    {
        const auto answer = readAnswer(post(body));
        // 255 marks a reply with no readable answer; no case here expects it as a status.
        return answer ? answer->status() : 255;
    }

    // Sends a reset code to the demo promoter's number and answers it.
    std::string sendResetCode()
    {
        EXPECT_EQ(statusOf(commandBody(kSendResetCodeType, [](auto& i) { i.setPhoneNumber(kDemoPhone); })), 0);
        // The code is read back from the phone-code service's outbox for the number, the last one
        // sent; an empty result makes the callers' size checks fail.
        const auto sent = service_->security().phone->outbox(kDemoPhone);
        return sent.empty() ? std::string() : sent.back().code;
    }

    // The guid is sent along too, so a caller can pass another one to guess from a second device.
    uint8_t guess(const std::string& code, const std::string& guid = "0123456789ABCDEF0123456789ABCDEF")
    {
        return statusOf(commandBody(kVerifyCodeType, [&](auto& i) {
            i.setPhoneNumber(kDemoPhone);
            i.setMessagePwd(code);
            i.setGuid(guid);
        }));
    }

    // Always six digits and never the real code: 000000, or 000001 when the real code is 000000.
    std::string wrongCodeFor(const std::string& code) { return code == "000000" ? "000001" : "000000"; }
};

// Guessing the reset code of someone's number cannot take the account over: after five wrong
// guesses the code is burnt, and past the hour's limit every guess is refused.
TEST_F(AccountLimitsTest, TenThousandWrongCodesThenTheRightOneIsRefused)
{
    const auto before = context_->accounts->findByAccount("demo_promoter");
    ASSERT_TRUE(before.hasValue() && before.value());
    const std::string code = sendResetCode();
    ASSERT_EQ(code.size(), 6u);
    std::map<uint8_t, int> statuses;
    // Both refusal 24 and refusal 18 must turn up over these guesses, and no guess may succeed.
    for (int i = 0; i < 10000; ++i)
        ++statuses[guess(wrongCodeFor(code))];
    EXPECT_GT(statuses[24], 0);
    EXPECT_GT(statuses[18], 0) << "the hour's limit never held";
    EXPECT_EQ(statuses[0], 0);
    // After the run the real code is refused as well.
    EXPECT_NE(guess(code), 0);
    // Without a verified code the password cannot be set.
    EXPECT_NE(statusOf(commandBody(kSetPasswordType,
                  [](auto& i) {
                      i.setPhoneNumber(kDemoPhone);
                      i.setMessagePwd(KPLoginCryptHelper::md5("taken-over"));
                  })),
        0);
    const auto after = context_->accounts->findByAccount("demo_promoter");
    ASSERT_TRUE(after.hasValue() && after.value());
    EXPECT_EQ(after.value()->passwordMd5, before.value()->passwordMd5);
    const auto login = readAnswer(post(loginBody("demo_promoter", "fieldlark123")));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status(), 0);
}

TEST_F(AccountLimitsTest, FiveWrongGuessesBurnTheCodeAndTheRightOneStillWorksBefore)
{
    std::string code = sendResetCode();
    ASSERT_EQ(code.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guess(wrongCodeFor(code)), 24);
    EXPECT_EQ(guess(code), 0) << "four wrong guesses do not burn the code";

    // The second round asks for a fresh code after two minutes on the service's clock and guesses
    // with another guid.
    context_->clock->advance(2 * 60 * 1000);
    code = sendResetCode();
    ASSERT_EQ(code.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(guess(wrongCodeFor(code), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 24);
    EXPECT_EQ(guess(code, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 24) << "the fifth wrong guess burns it";
}

// Text longer than the protocol's fields is refused before the service keeps any record of it.
TEST_F(AccountLimitsTest, OversizedNamesNumbersAndDevicesLeaveNoRecord)
{
    const std::string longText(100000, '9');
    // A 100,000-character guid gets status 2, and a number that long gets status 20 when a code is
    // asked for it.
    EXPECT_EQ(guess("123456", longText), 2);
    EXPECT_EQ(statusOf(commandBody(kSendResetCodeType, [&](auto& i) { i.setPhoneNumber(longText); })), 20);
    // No captcha wait for the long number and an empty outbox show no record was kept of it.
    EXPECT_EQ(service_->security().phone->captchaSecondsLeft(longText), 0);
    // An account text still fits its TLV's 16-bit count, but no account is this long.
    const auto login = readAnswer(post(loginBody(std::string(1000, 'n'), "x")));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status(), 1);
    // The policy's failure map has no entry for the thousand-character name.
    EXPECT_FALSE(service_->security().policy->toJson()["failures"].contains(std::string(1000, 'n')));
    EXPECT_TRUE(service_->security().phone->outbox(std::nullopt).empty());
}

// A jump key serves one page load and one back-to-app ticket, and dies with the logout of the
// ticket it was issued under.
TEST_F(AccountLimitsTest, JumpKeyIsUsedOnceAndDiesWithTheLogout)
{
    const auto login = readAnswer(post(loginBody("demo_promoter", "fieldlark123")));
    ASSERT_TRUE(login && login->status() == 0 && login->tgtA2() && login->pin());
    // Puts the login's pin and A2 ticket into a state, so later commands come from this signed-in
    // session.
    const auto signedIn = [&](auto& i) {
        i.setPin(*login->pin());
        i.setTgtA2(*login->tgtA2());
    };
    // Asks command 41 for a token toward a page, then derives the jump key from the pin, 123 and
    // that token; an empty key stands for any failure.
    const auto jumpKey = [&]() -> std::string {
        const auto answer = readAnswer(post(commandBody(41, [&](auto& i) {
            signedIn(i);
            i.setAppToH5Url("{\"to\":\"http://127.0.0.1/credit\"}");
        })));
        if (!answer || answer->status() != 0 || !answer->token())
            return {};
        return KPLoginService0x2x9::jumpKey(*login->pin(), 123, *answer->token()).value_or("");
    };
    auto& sessions = *service_->security().sessions;
    using Use = backend::AccountSessions::JumpUse;

    const std::string key = jumpKey();
    ASSERT_FALSE(key.empty());
    // A key passes Redirect and one PageLoad; a second PageLoad is refused.
    EXPECT_TRUE(sessions.verifyJumpKey(key, Use::Redirect));
    EXPECT_TRUE(sessions.verifyJumpKey(key, Use::PageLoad));
    EXPECT_FALSE(sessions.verifyJumpKey(key, Use::PageLoad)) << "a second page load";
    // Command 98 with the key as its token; only the first use is expected to answer 0.
    const auto backToApp
        = [&](const std::string& k) { return statusOf(commandBody(98, [&](auto& i) { i.setToken(k); })); };
    EXPECT_EQ(backToApp(key), 0);
    EXPECT_NE(backToApp(key), 0) << "a second ticket";

    const std::string other = jumpKey();
    ASSERT_FALSE(other.empty());
    // Command 51 from the signed-in session; after it the second key fails both checks.
    EXPECT_EQ(statusOf(commandBody(51, signedIn)), 0);
    EXPECT_FALSE(sessions.verifyJumpKey(other, Use::Redirect)) << "after the logout";
    EXPECT_NE(backToApp(other), 0);
}

} // namespace
