/*
 * Tests how KPLoginTLVEncoder lays out request frames from a shared KPLoginTLVInfo. pushHeader
 * writes the 31-byte header with the length and command pair zeroed. Each pushTLV(type) appends
 * that type's entry, built from the request state as it stands at the call. patchHeader writes the
 * frame's length at that moment and the command pair, so it comes last. An entry is a 2-byte type,
 * a 2-byte length counting only the value bytes, and then the value. The tests also check the
 * factory's catalogue, the type strings and the hexadecimal appenders.
 */
#include "login/codec/tlv/KPLoginTLVEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVBase.h"
#include "login/codec/tlv/KPLoginTLVFactory.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"
#include "login/codec/tlv/account/KPLoginTLV0x4.h"
#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::bytesFromHex;
using LoginTestSupport::hexFromBytes;

namespace {

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";
constexpr const char* kGUID = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kLaunchID = "5f0c9a2e6d3b4c1a8e7f9b0d2c4a6e8f";
// 8.1.2 packed with the last component highest: the bytes 2, 1, 8, 0.
constexpr int32_t kPackedVersion812 = 0x02010800;

// The request state as this application's facade sets it up, on system 8.1.2 over Wi-Fi.
void setUpAsTheApplication(KPLoginTLVInfo& info)
{
    info.setGuidVersion(2);
    info.setTerminalType(2);
    info.setOsVer(kPackedVersion812);
    // The 32-character GUID is what 0x04's block counts in its last four digits, 0x20 = 32.
    info.setGuid(kGUID);
    info.setDbBufVer(2);
    info.setAppID(123);
    info.setClientType("apple");
    info.setClientOSVersion("8.1.2");
    info.setAppClientVer("1.0.0");
    info.setScreen("640*1136");
    info.setAppName("FieldlarkManager");
    info.setNetworkType("WIFI");
    info.setArea("北京");
    info.setUuid(kLaunchID);
    info.setGetSig(3);
    info.setSdkVersion("1.3.0");
    info.setHeaderVersion(273);
}

KPLoginBytes encodeTLV(int16_t type, const KPLoginTLVInfo& info)
{
    // A copy of info goes into a fresh shared state, so each call has its own encoder. No header
    // is pushed, so getData holds the bare entry.
    KPLoginTLVEncoder encoder(std::make_shared<KPLoginTLVInfo>(info));
    encoder.pushTLV(type);
    return encoder.getData();
}

// Reads the big-endian length at bytes 2 and 3. at() throws on a shorter vector, so callers check
// the size first.
uint16_t lengthField(const KPLoginBytes& tlv) { return static_cast<uint16_t>(tlv.at(2) << 8 | tlv.at(3)); }

} // namespace

TEST(KPLoginTLVEncoderTest, RequestTLVLayouts)
{
    static const struct {
        const char* name;
        int16_t type;
        std::function<void(KPLoginTLVInfo&)> setUp;
        const char* expectedHex;
    } cases[] = {
        { "0x12 asking for a new picture: key count + 5, then 00 01 30", 0x12,
            [](auto& i) {
                // With setRefreshAuthCode the answer text is ignored and the value ends in the
                // fixed count-1 form: 2 + 4 + 2 + 1 = 9.
                i.setEncryptKey("abcd");
                i.setAuthCode("wxyz");
                i.setRefreshAuthCode(true);
            },
            "0012 0009 0004 61626364 0001 30" },
        { "0x12 carrying an answer: key + answer + 4", 0x12,
            [](auto& i) {
                // The answer takes the place of the refresh form: 2 + 4 + 2 + 4 = 12 = 0x0c.
                i.setEncryptKey("abcd");
                i.setAuthCode("wxyz");
            },
            "0012 000c 0004 61626364 0004 7778797a" },
        { "0x12 with neither key nor answer", 0x12, [](auto&) {}, "0012 0004 0000 0000" },
        { "0x02 counts bytes, not characters", 0x02,
            [](auto& i) {
                // The two characters take 6 UTF-8 bytes, so the value is (2 + 6) + (2 + 32) = 42 =
                // 0x2a.
                i.setAccount("北京");
                i.setPassword(kDigest);
            },
            "0002 002a 0006 e58c97e4baac 0020 3031323334353637383961626364656630313233343536373839616263646566" },
        { "0x08 as this application sends it: length 112", 0x08, setUpAsTheApplication,
            "000800700002007b00056170706c650005382e312e320005312e302e3000083634302a3131333600104669656c646c61726b4d616e"
            "61676572"
            "0004574946490006e58c97e4baac002035663063396132653664336234633161386537663962306432633461366538660000000300"
            "05312e332e30" },
        { "0x04 on 8.1.2: 20 hexadecimal characters, then the GUID", 0x04, setUpAsTheApplication,
            "0004 0034 3030303230303032303230313038303030303230 "
            "3031323334353637383941424344454630313233343536373839414243444546" },
        { "0x04 without a GUID: length 20, block ending in 0000", 0x04,
            [](auto& i) {
                // Without a GUID the block's last four digits are 0000 and nothing follows the
                // block.
                i.setGuidVersion(2);
                i.setTerminalType(2);
                i.setOsVer(kPackedVersion812);
            },
            "0004 0014 3030303230303032303230313038303030303030" },
        { "0x13: elapsed milliseconds and reply code, length 5", 0x13,
            [](auto& i) {
                // A 4-byte elapsed time and a 1-byte reply code, so 255 fills the byte as ff.
                i.setElapsedTime(1234);
                i.setReplyCode(255);
            },
            "0013 0005 000004d2 ff" },
        { "0x14: report type, length 1", 0x14, [](auto& i) { i.setReportType(3); }, "0014 0001 03" },
        { "0x10 with an absent pin: length 0", 0x10, [](auto&) {}, "0010 0000" },
        { "0x0a with an absent ticket: length 0", 0x0a, [](auto&) {}, "000a 0000" },
        { "0x0a carries the ticket bytes", 0x0a, [](auto& i) { i.setTgtA2(bytesFromHex("00ff10")); },
            "000a 0003 00ff10" },
        { "0x11 carries the token text", 0x11, [](auto& i) { i.setToken("tk"); }, "0011 0002 746b" },
        { "0x17 the jump-token text", 0x17, [](auto& i) { i.setAppToH5Url("u"); }, "0017 0001 75" },
        { "0x18 the account", 0x18, [](auto& i) { i.setAccount("ab"); }, "0018 0002 6162" },
        { "0x19 the phone number", 0x19, [](auto& i) { i.setPhoneNumber("138"); }, "0019 0003 313338" },
        { "0x1a the SMS password", 0x1a, [](auto& i) { i.setMessagePwd("9"); }, "001a 0001 39" },
        { "0x1c the Natter code", 0x1c, [](auto& i) { i.setNtCode("c"); }, "001c 0001 63" },
        { "0x20 the KW access token, then the open id", 0x20,
            [](auto& i) {
                i.setKwAccessToken("at");
                i.setKwOpenID("o");
            },
            "0020 0007 0002 6174 0001 6f" },
        { "0x24 the QR-code key", 0x24, [](auto& i) { i.setQrCodeKey("qr"); }, "0024 0002 7172" },
        { "0x26 from the request state's tips, which nothing writes", 0x26, [](auto&) {}, "0026 0000" },
        { "0x16 has no coding of its own: its type alone", 0x16, [](auto& i) { i.setAppID(123); }, "0016" },
        { "a type without a class appends nothing", 0x05, [](auto&) {}, "" },
        { "a type with the top bit set appends nothing", static_cast<int16_t>(0x8002), [](auto&) {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KPLoginTLVInfo info;
        c.setUp(info);
        KPLoginBytes tlv = encodeTLV(c.type, info);
        EXPECT_EQ(hexFromBytes(tlv), hexFromBytes(bytesFromHex(c.expectedHex)));
        // Output shorter than four bytes, meaning the bare 0x16 type and the empty cases, has no
        // length field to check.
        if (tlv.size() >= 4) {
            // A separate factory object, filled from the same state, must report the same value
            // length that the encoder wrote.
            std::unique_ptr<KPLoginTLVBase> object = KPLoginTLVFactory::tlvWithType(c.type);
            object->fillTLVWithTLVInfo(info);
            EXPECT_EQ(lengthField(tlv), tlv.size() - 4) << "the length field counts the value bytes";
            EXPECT_EQ(object->getTLVLength(), tlv.size() - 4);
        }
    }
}

TEST(KPLoginTLVEncoderTest, GUIDBlockBeginsWithItsHexadecimalText)
{
    KPLoginTLVInfo info;
    setUpAsTheApplication(info);
    KPLoginBytes tlv = encodeTLV(0x04, info);
    std::string value(tlv.begin() + 4, tlv.end());
    // The 20 characters are two 4-digit shorts (both 2 here), the 8-digit packed version and the
    // GUID length 0020, which is the 32 characters of kGUID.
    EXPECT_EQ(value.substr(0, 20), "00020002020108000020");
    EXPECT_EQ(value.substr(20), kGUID);
}

TEST(KPLoginTLVEncoderTest, NibbleAppendersWriteEveryDigit)
{
    KPLoginTLV0x4 tlv;
    std::string text = "x";
    // appendShort adds four lower-case digits and appendInt adds eight, after the text already
    // present. -2 comes out as its 32-bit two's complement, and 0 keeps all its zeros.
    tlv.appendShort(0x0a0b, text);
    tlv.appendInt(-2, text);
    tlv.appendShort(0, text);
    EXPECT_EQ(text, "x0a0bfffffffe0000");
}

TEST(KPLoginTLVEncoderTest, TypeStringIsLowerCaseHexadecimalWithoutLeadingZeros)
{
    static const struct {
        int16_t type;
        const char* text;
    } cases[] = { { 0x02, "0x2" }, { 0x0a, "0xa" }, { 0x1d, "0x1d" }, { 0x32, "0x32" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KPLoginTLVFactory::tlvWithType(c.type)->getTLVTypeString(), c.text);
    }
    // Built directly from the base class, 0x8000 prints as an unsigned 16-bit value rather than as
    // a negative number.
    EXPECT_EQ(KPLoginTLVBase(static_cast<int16_t>(0x8000)).getTLVTypeString(), "0x8000");
}

TEST(KPLoginTLVEncoderTest, FactoryKnowsExactlyTheCatalogue)
{
    const std::vector<int16_t> known = { 0x02, 0x03, 0x04, 0x08, 0x0a, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
        0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x20, 0x21, 0x22, 0x24, 0x26, 0x32 };
    // Scans types 0 to 0x40. The factory must return an object for exactly the 28 listed types and
    // nullptr for every other, and each object must report the type it was asked for.
    for (int type = 0; type <= 0x40; ++type) {
        SCOPED_TRACE(type);
        bool isKnown = std::find(known.begin(), known.end(), type) != known.end();
        std::unique_ptr<KPLoginTLVBase> tlv = KPLoginTLVFactory::tlvWithType(static_cast<int16_t>(type));
        ASSERT_EQ(tlv != nullptr, isKnown);
        if (tlv) {
            EXPECT_EQ(tlv->type(), type);
        }
    }
}

TEST(KPLoginTLVEncoderTest, HeaderLayoutAndPatch)
{
    // The header fields follow in order: 2-byte length, 8-byte uid, 4-byte partion, seq, client
    // IP, the 2-byte command pair, the 2-byte app id (123 = 0x7b), the 2-byte header version (273
    // = 0x0111) and one zero byte, 31 bytes in all.
    auto info = std::make_shared<KPLoginTLVInfo>();
    info->setUid(0x0102030405060708);
    info->setPartion(0x11121314);
    info->setSeq(static_cast<int32_t>(0xA1B2C3D4));
    info->setClientIP(0x7F000001);
    info->setAppID(123);
    info->setHeaderVersion(273);

    KPLoginTLVEncoder encoder(info);
    encoder.pushHeader();
    EXPECT_EQ(hexFromBytes(encoder.getData()),
        "0000"
        "0102030405060708"
        "11121314"
        "a1b2c3d4"
        "7f000001"
        "0000"
        "0000"
        "007b"
        "0111"
        "00")
        << "length and command pair are written as zeros";

    // patchHeader writes the current frame length, 31 here, and the pair 7, 4. getLength stays at
    // the header size because patching adds no bytes.
    encoder.patchHeader(7, 4);
    EXPECT_EQ(encoder.getLength(), KPLoginTLVHeader::kHeaderLength);
    EXPECT_EQ(hexFromBytes(encoder.getData()),
        "001f"
        "0102030405060708"
        "11121314"
        "a1b2c3d4"
        "7f000001"
        "0007"
        "0004"
        "007b"
        "0111"
        "00")
        << "a frame of the header alone states 31 bytes and the command pair";
}

TEST(KPLoginTLVEncoderTest, PushesReadTheRequestStateWhenTheyHappen)
{
    // The encoder shares the state that the test keeps changing, so the second push sees the new
    // pin.
    auto info = std::make_shared<KPLoginTLVInfo>();
    info->setPin("first");
    KPLoginTLVEncoder encoder(info);
    encoder.pushHeader();
    encoder.pushTLV(0x10);
    info->setPin("second");
    encoder.pushTLV(0x10);
    encoder.patchHeader(3, 2);

    const KPLoginBytes& frame = encoder.getData();
    std::string tail(frame.begin() + 31, frame.end());
    EXPECT_EQ(tail,
        std::string("\0\x10\0\x05"
                    "first"
                    "\0\x10\0\x06"
                    "second",
            19));
    // Each entry is 4 bytes plus the pin: (4 + 5) + (4 + 6) = 19, so the patched length is 31 + 19
    // = 50.
    EXPECT_EQ(frame[0] << 8 | frame[1], 31 + 19);
}

TEST(KPLoginTLVEncoderTest, WithoutARequestStateTheFrameCarriesEmptyFields)
{
    // With a null state the header is 31 zero bytes, 62 hexadecimal zeros, and 0x02 writes two
    // zero counts, length 4.
    KPLoginTLVEncoder encoder(nullptr);
    encoder.pushHeader();
    encoder.pushTLV(0x02);
    EXPECT_EQ(hexFromBytes(encoder.getData()),
        std::string(62, '0')
            + "000200040000"
              "0000");
}
