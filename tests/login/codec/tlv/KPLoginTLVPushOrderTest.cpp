/*
 * Checks that the push-order catalogue decides which request TLVs each service type sends, and in
 * what order. It also checks that frames built from that order decode correctly on the service
 * side. `requestFrame` pushes a header, then the catalogue's TLVs, then patches the header with
 * the command pair. The round-trip test compares the decoded state with one rebuilt from
 * `carriedFields`, a table that lists on its own which request fields each TLV type carries. The
 * remaining tests pin literal orders for sample service types, check where the sequence sits in a
 * frame, run a full enciphered exchange in both directions, and read raw hex of a jump-token
 * request made after logout.
 */
#include "login/codec/tlv/KPLoginTLVPushOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"
#include "login/codec/tlv/KPLoginTLVReplyEncoder.h"
#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromHex;
using LoginTestSupport::hexFromBytes;

namespace {

// A request state in which every field holds a value of its own, texts in several scripts.
KPLoginTLVInfo fullRequestState()
{
    KPLoginTLVInfo i;
    i.setUid(0x0102030405060708);
    i.setPartion(9);
    // The cast keeps the bit pattern 0xF00DCAFE, so the sequence can be spotted in a frame as the
    // hex text f00dcafe at bytes 14 to 17.
    i.setSeq(static_cast<int32_t>(0xF00DCAFE));
    i.setClientIP(0x0A000001);
    i.setHeaderVersion(273);
    i.setAccount("促销员");
    i.setPassword("0123456789abcdef0123456789abcdef");
    i.setGuidVersion(2);
    i.setTerminalType(2);
    i.setOsVer(0x02010800);
    i.setGuid("0123456789ABCDEF0123456789ABCDEF");
    i.setDbBufVer(2);
    i.setAppID(123);
    i.setClientType("apple");
    i.setClientOSVersion("8.1.2");
    i.setAppClientVer("1.0.0");
    i.setScreen("640*1136");
    i.setAppName("FieldlarkManager");
    i.setNetworkType("WIFI");
    i.setArea("北京");
    i.setUuid("5f0c9a2e6d3b4c1a8e7f9b0d2c4a6e8f");
    i.setGetSig(3);
    i.setSdkVersion("1.3.0");
    i.setTgtA2(bytesFromHex("a2a2a2a200ff"));
    i.setPin("jd_pin");
    i.setToken("token-text");
    i.setEncryptKey("ek12");
    i.setAuthCode("w8x9");
    i.setElapsedTime(4321);
    i.setReplyCode(6);
    i.setReportType(2);
    i.setAppToH5Url(R"({"action":"to","to":"http://x/","app":"FieldlarkManager"})");
    i.setPhoneNumber("13800000000");
    i.setMessagePwd("654321");
    i.setNtCode("nt-code");
    i.setKwAccessToken("kw-access");
    i.setKwOpenID("kw-open");
    i.setQrCodeKey("qr-key");
    return i;
}

// Which request-state fields each request TLV carries, written from the catalogue's tables
// independently of the codec's own copying.
const std::map<int16_t, std::function<void(const KPLoginTLVInfo&, KPLoginTLVInfo&)>>& carriedFields()
{
    // Keyed by TLV type. Each entry copies from source `s` into destination `d` only the fields
    // that type carries. Applying the entries of the pushed types to an otherwise bare state gives
    // what the decoder must reproduce. Because the test looks types up with `at()`, a pushed type
    // missing from this table throws and fails the test.
    static const std::map<int16_t, std::function<void(const KPLoginTLVInfo&, KPLoginTLVInfo&)>> table = {
        { 0x02,
            [](auto& s, auto& d) {
                d.setAccount(s.account());
                d.setPassword(s.password());
            } },
        { 0x04,
            [](auto& s, auto& d) {
                d.setGuidVersion(s.guidVersion());
                d.setTerminalType(s.terminalType());
                d.setOsVer(s.osVer());
                // An absent guid is expected back as empty text, not as an absent value.
                d.setGuid(s.guid().value_or(""));
            } },
        { 0x08,
            [](auto& s, auto& d) {
                d.setDbBufVer(s.dbBufVer());
                d.setAppID(s.appID());
                d.setClientType(s.clientType());
                d.setClientOSVersion(s.clientOSVersion());
                d.setAppClientVer(s.appClientVer());
                d.setScreen(s.screen());
                d.setAppName(s.appName());
                d.setNetworkType(s.networkType());
                d.setArea(s.area());
                d.setUuid(s.uuid());
                d.setGetSig(s.getSig());
                d.setSdkVersion(s.sdkVersion());
            } },
        { 0x0a, [](auto& s, auto& d) { d.setTgtA2(s.tgtA2().value_or(KPLoginBytes {})); } },
        { 0x10, [](auto& s, auto& d) { d.setPin(s.pin().value_or("")); } },
        { 0x11, [](auto& s, auto& d) { d.setToken(s.token()); } },
        { 0x12,
            [](auto& s, auto& d) {
                d.setEncryptKey(s.encryptKey().value_or(""));
                // When a fresh picture is requested, the expected auth code is the text "0"
                // whatever code the state holds. Otherwise an absent code is expected back as
                // empty text.
                d.setAuthCode(s.refreshAuthCode() ? std::optional<std::string>("0") : s.authCode().value_or(""));
            } },
        { 0x13,
            [](auto& s, auto& d) {
                d.setElapsedTime(s.elapsedTime());
                d.setReplyCode(s.replyCode());
            } },
        { 0x14, [](auto& s, auto& d) { d.setReportType(s.reportType()); } },
        { 0x17, [](auto& s, auto& d) { d.setAppToH5Url(s.appToH5Url()); } },
        { 0x18, [](auto& s, auto& d) { d.setAccount(s.account()); } },
        { 0x19, [](auto& s, auto& d) { d.setPhoneNumber(s.phoneNumber()); } },
        { 0x1a, [](auto& s, auto& d) { d.setMessagePwd(s.messagePwd()); } },
        { 0x1c, [](auto& s, auto& d) { d.setNtCode(s.ntCode()); } },
        { 0x20,
            [](auto& s, auto& d) {
                d.setKwAccessToken(s.kwAccessToken());
                d.setKwOpenID(s.kwOpenID());
            } },
        { 0x24, [](auto& s, auto& d) { d.setQrCodeKey(s.qrCodeKey()); } },
    };
    return table;
}

// The header is pushed before any TLV so that `patchHeader` can fill in the commands once the body
// is complete. The round-trip test checks that the header's length then equals the whole frame
// size.
KPLoginBytes requestFrame(int32_t serviceType, std::shared_ptr<KPLoginTLVInfo> state, int16_t mainCmd, int16_t subCmd)
{
    KPLoginTLVEncoder encoder(std::move(state));
    encoder.pushHeader();
    KPLoginTLVPushOrder::pushTLVs(serviceType, encoder);
    encoder.patchHeader(mainCmd, subCmd);
    return encoder.getData();
}

} // namespace

// Runs every catalogue command under five variants of the same full state. For each one it checks
// the header, the exact list and order of decoded types, and the decoded field values.
TEST(KPLoginTLVPushOrderTest, EveryCommandRoundTripsThroughTheServiceSide)
{
    static const struct {
        const char* name;
        std::function<void(KPLoginTLVInfo&)> adjust;
    } states[] = {
        { "with a captcha key", [](auto&) {} },
        { "with an absent captcha key", [](auto& i) { i.setEncryptKey(std::nullopt); } },
        { "with an empty captcha key", [](auto& i) { i.setEncryptKey(""); } },
        { "asking for a new picture", [](auto& i) { i.setRefreshAuthCode(true); } },
        { "after logout: no ticket and no pin",
            [](auto& i) {
                i.setTgtA2(std::nullopt);
                i.setPin(std::nullopt);
            } },
    };
    for (const auto& state : states) {
        for (const KPLoginTLVPushOrder::Command& command : KPLoginTLVPushOrder::commands()) {
            SCOPED_TRACE(std::string(state.name) + ", " + command.className);
            // Each command starts from a fresh copy, so one variant's adjustment never leaks into
            // another command's frame.
            auto info = std::make_shared<KPLoginTLVInfo>(fullRequestState());
            state.adjust(*info);
            // The expected types come from the same adjusted state that is encoded next, so the
            // captcha-key variants change both sides alike.
            const std::vector<int16_t> pushed = KPLoginTLVPushOrder::tlvTypesForServiceType(command.serviceType, *info);
            const KPLoginBytes frame = requestFrame(command.serviceType, info, command.mainCmd, command.subCmd);

            std::optional<KPLoginDecodedRequest> request = KPLoginTLVDecoder(frame).getRequestInfo();
            ASSERT_TRUE(request);
            EXPECT_EQ(static_cast<uint16_t>(request->header.len()), frame.size());
            EXPECT_EQ(request->header.mainCmd(), command.mainCmd);
            EXPECT_EQ(request->header.subCmd(), command.subCmd);
            EXPECT_EQ(request->header.status(), 0);
            EXPECT_EQ(request->tlvTypes, pushed);
            EXPECT_TRUE(KPLoginTLVPushOrder::isPushOrder(command.serviceType, request->tlvTypes));

            // Only a present, non-empty key counts. For example, the "empty captcha key" variant
            // expects exactly `command.tlvTypes.size()` types even for commands that append the
            // key.
            bool hasKey = info->encryptKey() && !info->encryptKey()->empty();
            EXPECT_EQ(pushed.size(), command.tlvTypes.size() + (command.appendsCaptchaKey && hasKey ? 1 : 0));

            // These six fields are expected whatever TLVs were pushed. Every other field stays
            // default unless a pushed type's table entry copies it.
            KPLoginTLVInfo expected;
            expected.setUid(info->uid());
            expected.setPartion(info->partion());
            expected.setSeq(info->seq());
            expected.setClientIP(info->clientIP());
            expected.setAppID(info->appID());
            expected.setHeaderVersion(info->headerVersion());
            for (int16_t type : pushed)
                carriedFields().at(type)(*info, expected);
            EXPECT_EQ(request->tlvInfo, expected);
        }
    }
}

// With a key set, some service types append 0x12 while others ignore it. For example, 67 gains
// 0x12 only with a key, 39 has 0x12 in its fixed list without one, and 41 never takes it. Service
// types 3 and 100 push nothing.
TEST(KPLoginTLVPushOrderTest, PushOrdersOfTheCatalogue)
{
    static const struct {
        int32_t serviceType;
        bool withKey;
        std::vector<int16_t> types;
    } cases[] = {
        { 1, true, { 0x04, 0x08, 0x10, 0x13, 0x18 } },
        { 2, true, { 0x04, 0x08, 0x10, 0x14, 0x18 } },
        { 37, false, { 0x02, 0x04, 0x08 } },
        { 38, true, { 0x02, 0x04, 0x08, 0x12 } },
        { 39, false, { 0x08, 0x12 } },
        { 41, true, { 0x10, 0x08, 0x0a, 0x17 } },
        { 51, true, { 0x10, 0x08, 0x0a } },
        { 66, true, { 0x04, 0x08, 0x19, 0x1a } },
        { 67, true, { 0x04, 0x08, 0x19, 0x12 } },
        { 67, false, { 0x04, 0x08, 0x19 } },
        { 72, true, { 0x04, 0x08 } },
        { 84, true, { 0x11 } },
        { 89, true, { 0x04, 0x08, 0x20 } },
        { 97, true, { 0x04, 0x08, 0x0a, 0x10, 0x24 } },
        { 98, true, { 0x11 } },
        { 3, true, {} },
        { 100, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serviceType);
        KPLoginTLVInfo info;
        // The text "k" is a present, non-empty key, which is the condition for appending the
        // captcha TLV.
        if (c.withKey)
            info.setEncryptKey("k");
        EXPECT_EQ(KPLoginTLVPushOrder::tlvTypesForServiceType(c.serviceType, info), c.types);
    }
    // Same types in a different order are rejected, so `isPushOrder` compares the sequence, not
    // the set.
    EXPECT_FALSE(KPLoginTLVPushOrder::isPushOrder(37, std::vector<int16_t> { 0x02, 0x08, 0x04 }));
    // A prefix of the order for service type 39 is rejected too.
    EXPECT_FALSE(KPLoginTLVPushOrder::isPushOrder(39, std::vector<int16_t> { 0x08 }));
    // An extra trailing 0x12 is rejected for 41, matching the table above, where 41 never appends
    // the key TLV.
    EXPECT_FALSE(KPLoginTLVPushOrder::isPushOrder(41, std::vector<int16_t> { 0x10, 0x08, 0x0a, 0x17, 0x12 }));
}

// Two frames of different service types and commands, built from one shared state, carry the same
// sequence. Building a frame therefore leaves the state's sequence unchanged.
TEST(KPLoginTLVPushOrderTest, TwoRequestsOfOneStateCarryTheSameSequenceBytes)
{
    auto info = std::make_shared<KPLoginTLVInfo>(fullRequestState());
    KPLoginBytes first = requestFrame(38, info, 2, 6);
    KPLoginBytes second = requestFrame(51, info, 3, 3);
    // Bytes 14 to 17 of the frame hold the 32-bit sequence, written most significant byte first.
    EXPECT_EQ(hexFromBytes(std::span(first).subspan(14, 4)), "f00dcafe");
    EXPECT_EQ(hexFromBytes(std::span(second).subspan(14, 4)), "f00dcafe");
}

// A whole exchange, both sides: the client's request enciphered under a fresh key, taken apart by
// the service, answered under the same key, and read back by the client.
TEST(KPLoginTLVPushOrderTest, EncipheredExchangeBetweenClientAndService)
{
    auto info = std::make_shared<KPLoginTLVInfo>(fullRequestState());
    const KPLoginBytes frame = requestFrame(38, info, 2, 6);
    const std::string key = KPLoginRequestCryptor::getRandomKey();
    std::optional<std::string> body = KPLoginRequestCryptor::encryptMsg(frame, key);
    ASSERT_TRUE(body);

    // The service side needs only the body: the client's key comes back out of the request itself.
    std::optional<KPLoginDecryptedRequest> received = KPLoginRequestCryptor::decryptRequestMsg(*body);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->key, key);
    std::optional<KPLoginDecodedRequest> request = KPLoginTLVDecoder(received->message).getRequestInfo();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->tlvInfo.account(), "促销员");
    EXPECT_EQ(request->tlvInfo.encryptKey(), "ek12");

    KPLoginResponseInfo reply;
    reply.setStatus(0);
    // The reply echoes the request's sequence, which the final assertion ties back to the client's
    // own state.
    reply.setSeq(request->header.seq());
    reply.setErrorVersion(1);
    reply.setErrorCode(-7);
    reply.setErrorMessage("验证码错误");
    reply.setTgtA2(bytesFromHex("0a0b0c"));
    reply.setRefreshInterval(3600);
    reply.setExpiredInterval(86400);
    reply.setEncryptKey("next-key");
    // A 3000-byte picture makes the reply body far larger than any request in these tests.
    reply.setPicData(KPLoginBytes(3000, 0x89));
    reply.setPin("jd_pin");
    reply.setToken(bytesFromHex("746f6b"));
    reply.setLimitTime(30);
    reply.setAppToH5Url("http://m/");
    reply.setMessagePwdExpireTime(600);
    reply.setAccessToken("at");
    reply.setExpireTime(7200);
    reply.setRefreshToken("rt");
    reply.setOpenID("oid");
    reply.setScope("all");
    reply.setUnionType(-3);
    reply.setWelcomeUrl("http://w/");
    reply.setUserInfo("{\"nick\":\"小明\"}");
    reply.setTips("扫码成功");
    reply.setButtionTips("确认登录");
    reply.setType(2);
    reply.setSize(-5);

    KPLoginTLVReplyEncoder encoder(reply);
    encoder.pushHeader();
    // One of each reply TLV type the test fills in. `*record == reply` below only holds if every
    // set field travels in one of these.
    for (int16_t type : { 0x03, 0x0a, 0x0e, 0x0f, 0x10, 0x11, 0x15, 0x17, 0x1b, 0x1d, 0x1e, 0x21, 0x22, 0x26, 0x32 })
        encoder.pushTLV(type);
    encoder.patchHeader(request->header.mainCmd(), request->header.subCmd());
    // The service enciphers with the key it recovered, and the client deciphers with the key it
    // generated. Both must be the same for the read-back to succeed.
    std::optional<std::string> answer = KPLoginRequestCryptor::encryptData(encoder.getData(), received->key);
    ASSERT_TRUE(answer);

    std::optional<KPLoginBytes> deciphered = KPLoginRequestCryptor::decryptMsg(*answer, key);
    ASSERT_TRUE(deciphered);
    std::optional<KPLoginResponseInfo> record = KPLoginTLVDecoder(*deciphered).getResponseInfo();
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, reply);
    EXPECT_EQ(record->seq(), info->seq()) << "the engine accepts the answer only on this";
}

TEST(KPLoginTLVPushOrderTest, JumpTokenRequestAfterLogoutSendsEmptyPinAndTicket)
{
    auto info = std::make_shared<KPLoginTLVInfo>(fullRequestState());
    info->setTgtA2(std::nullopt);
    info->setPin(std::nullopt);
    const std::string frame = hexFromBytes(requestFrame(41, info, 2, 9));
    // Two hex characters per byte, so the header is skipped by doubling its byte length.
    const std::string tlvs = frame.substr(2 * KPLoginTLVHeader::kHeaderLength);
    // Each TLV starts with a 2-byte type and a 2-byte length. The empty pin is still sent, as type
    // 0x10 with length 0.
    EXPECT_EQ(tlvs.substr(0, 8), "00100000") << "0x10 first, length 0";
    // 8 hex characters of the empty 0x10 TLV, plus the 0x08 TLV's 4 header bytes and 112 body
    // bytes doubled into hex: 8 + 232 = 240.
    const size_t ticketAt = 8 + 2 * (4 + 112);
    // Length 0x0070 is 112, the body size used to locate the ticket TLV.
    EXPECT_EQ(tlvs.substr(8, 8), "00080070");
    EXPECT_EQ(tlvs.substr(ticketAt, 8), "000a0000") << "0x0a after 0x08, length 0";
    // Type 0x17 directly follows the empty ticket, so the ticket adds no body bytes.
    EXPECT_EQ(tlvs.substr(ticketAt + 8, 4), "0017");
}
