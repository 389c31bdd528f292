/*
 * Tests KPLoginTLVDecoder, which parses one plaintext login frame: a 31-byte header holding the
 * status and sequence number, followed by entries that each have a 2-byte type, an unsigned 2-byte
 * length and a value. getResponseInfo is the client side and refuses the request types. It fills a
 * KPLoginResponseInfo in frame order, so a later entry overwrites an earlier one. getRequestInfo
 * is the service side and returns a KPLoginDecodedRequest. Frames come from answerFrame and
 * answerHeader, which take the sequence number, the status and the entries written as spaced
 * hexadecimal.
 */
#include "login/codec/tlv/KPLoginTLVDecoder.h"

#include <gtest/gtest.h>

#include "tests/login/LoginTestSupport.h"

using LoginTestSupport::answerFrame;
using LoginTestSupport::answerHeader;
using LoginTestSupport::bytesFromHex;
using LoginTestSupport::bytesFromText;

namespace {

// Every byte of this value differs, so a byte-order or truncation slip in the sequence field would
// not reproduce it.
constexpr uint32_t kSeq = 0x0A0B0C0D;

std::optional<KPLoginResponseInfo> decodeAnswer(const KPLoginBytes& frame)
{
    return KPLoginTLVDecoder(frame).getResponseInfo();
}

} // namespace

TEST(KPLoginTLVDecoderTest, HeaderOnlyAnswerHoldsStatusAndSeq)
{
    // A frame made of the header alone, with status 6 and no entries, is already a complete
    // answer.
    std::optional<KPLoginResponseInfo> record = decodeAnswer(answerHeader(kSeq, 6));
    ASSERT_TRUE(record);
    KPLoginResponseInfo expected;
    expected.setStatus(6);
    expected.setSeq(static_cast<int32_t>(kSeq));
    EXPECT_EQ(*record, expected) << "every other number 0, every text and byte run absent";
    EXPECT_FALSE(record->errorMessage());
}

TEST(KPLoginTLVDecoderTest, AcceptedTLVsFillTheReplyRecord)
{
    static const struct {
        const char* name;
        const char* tlvHex;
        std::function<void(KPLoginResponseInfo&)> expect;
    } cases[] = {
        { "0x03 keeps version, signed code and the user text; drops the internal text",
            "0003 0010 0001 fffe 0003 696e74 0005 e4bda0 6869",
            [](auto& r) {
                // The value holds a version, a code and then two count-prefixed texts: 2 + 2 + (2
                // + 3) + (2 + 5) = 16 = 0x10. The code 0xfffe reads as -2 because it is taken as
                // signed 16-bit.
                r.setErrorVersion(1);
                r.setErrorCode(-2);
                r.setErrorMessage("你hi");
            } },
        { "0x0a copies the ticket bytes", "000a 0003 00ff01", [](auto& r) { r.setTgtA2(bytesFromHex("00ff01")); } },
        { "0x0a of length 0 is a present, empty ticket", "000a 0000", [](auto& r) { r.setTgtA2(KPLoginBytes {}); } },
        { "0x0e two intervals", "000e 0008 00000e10 00015180",
            [](auto& r) {
                // 0x0e is two 4-byte big-endian intervals, and any other value length is refused,
                // as the 0x0e cases in HostileAnswersYieldNoRecord show.
                r.setRefreshInterval(3600);
                r.setExpiredInterval(86400);
            } },
        { "0x0f captcha key and picture", "000f 0009 0002 6b31 0003 89504e",
            [](auto& r) {
                // 0x0f is a count-prefixed key text followed by count-prefixed picture bytes: (2 +
                // 2) + (2 + 3) = 9.
                r.setEncryptKey("k1");
                r.setPicData(bytesFromHex("89504e"));
            } },
        { "0x10 pin", "0010 0003 706964", [](auto& r) { r.setPin("pid"); } },
        { "0x11 token bytes, even when not UTF-8", "0011 0002 ff00",
            [](auto& r) { r.setToken(bytesFromHex("ff00")); } },
        { "0x15 limit time, signed", "0015 0004 ffffffff", [](auto& r) { r.setLimitTime(-1); } },
        { "0x17 address", "0017 0001 75", [](auto& r) { r.setAppToH5Url("u"); } },
        { "0x1b SMS password expiry", "001b 0004 0000003c", [](auto& r) { r.setMessagePwdExpireTime(60); } },
        { "0x1d token set", "001d 0012 0002 6174 00000e10 0001 72 0001 6f 0001 73 02",
            [](auto& r) {
                // 0x1d is laid out as a count-prefixed access token, a 4-byte expiry, three
                // count-prefixed texts and one union byte: (2 + 2) + 4 + (2 + 1) * 3 + 1 = 18 =
                // 0x12.
                r.setAccessToken("at");
                r.setExpireTime(3600);
                r.setRefreshToken("r");
                r.setOpenID("o");
                r.setScope("s");
                r.setUnionType(2);
            } },
        { "0x1d with four empty texts has value size 13", "001d 000d 0000 00000001 0000 0000 0000 05",
            [](auto& r) {
                // Texts with a zero count still become present, empty strings, so the expected
                // record sets them to "" instead of leaving them absent.
                r.setAccessToken("");
                r.setExpireTime(1);
                r.setRefreshToken("");
                r.setOpenID("");
                r.setScope("");
                r.setUnionType(5);
            } },
        { "0x1e welcome address", "001e 0001 77", [](auto& r) { r.setWelcomeUrl("w"); } },
        { "0x21 union type 0x80 reads as -128", "0021 0004 0001 69 80",
            [](auto& r) {
                // 0x21 is a count-prefixed user text followed by one union byte taken as signed,
                // so 0x80 gives -128.
                r.setUserInfo("i");
                r.setUnionType(-128);
            } },
        { "0x22 QR-use type and size", "0022 0005 03 00000100",
            [](auto& r) {
                // 0x22 is a 1-byte type followed by a 4-byte size, 5 bytes in all. A length of 4
                // is refused.
                r.setType(3);
                r.setSize(256);
            } },
        { "0x26 tips", "0026 0001 74", [](auto& r) { r.setTips("t"); } },
        { "0x32 button tips", "0032 0001 62", [](auto& r) { r.setButtionTips("b"); } },
        { "0x21 after 0x1d leaves 0x21's union type; 0xff reads as -1",
            "001d 000d 0000 00000000 0000 0000 0000 07  0021 0003 0000 ff",
            [](auto& r) {
                // The 0x1d entry sets union type 7, then 0x21 overwrites it with -1. The zero
                // count in 0x21 also makes the user text present but empty.
                r.setAccessToken("");
                r.setRefreshToken("");
                r.setOpenID("");
                r.setScope("");
                r.setUserInfo("");
                r.setUnionType(-1);
            } },
        { "two 0x03 leave the second one's code and text",
            "0003 0009 0001 0001 0000 0001 61  0003 0009 0001 0002 0000 0001 62",
            [](auto& r) {
                // Each 0x03 overwrites version, code and text together, so only the last one
                // survives.
                r.setErrorVersion(1);
                r.setErrorCode(2);
                r.setErrorMessage("b");
            } },
        { "a pin that is not UTF-8 is absent, and the walk continues behind it", "0010 0002 c0af  0017 0001 75",
            [](auto& r) { r.setAppToH5Url("u"); } },
        { "a user error text that is not UTF-8 is absent; the rest of 0x03 stays", "0003 0009 0001 0004 0000 0001 ff",
            [](auto& r) {
                // The bad text leaves errorMessage absent, but it rejects neither the entry nor
                // the frame.
                r.setErrorVersion(1);
                r.setErrorCode(4);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<KPLoginResponseInfo> record = decodeAnswer(answerFrame(kSeq, 0, c.tlvHex));
        ASSERT_TRUE(record);
        // The expected record starts with only seq set, because every frame here has status 0.
        // Each case then calls the setters for exactly the fields it expects, so a field the
        // decoder sets beyond those makes the equality fail.
        KPLoginResponseInfo expected;
        expected.setSeq(static_cast<int32_t>(kSeq));
        c.expect(expected);
        EXPECT_EQ(*record, expected);
    }
}

TEST(KPLoginTLVDecoderTest, HeaderLengthFieldIsNotConsulted)
{
    KPLoginBytes frame = answerFrame(kSeq, 0, "0010 0001 70");
    // The first two header bytes, the length field the encoder patches, are overwritten with
    // values ranging from too small to 0xffff. The pin still decodes, so the decoder goes by the
    // real byte count.
    for (uint16_t statedLength : { 0, 31, 0x7fff, 0xffff }) {
        SCOPED_TRACE(statedLength);
        frame[0] = static_cast<uint8_t>(statedLength >> 8);
        frame[1] = static_cast<uint8_t>(statedLength);
        std::optional<KPLoginResponseInfo> record = decodeAnswer(frame);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pin(), "p");
    }
}

TEST(KPLoginTLVDecoderTest, LengthFieldsAreUnsigned)
{
    // A value of 0x8000 bytes that is all there: read as a count, not as a negative step.
    std::string pin(0x8000, 'p');
    // 0x8000 is 32768, which would be negative if the length were read as signed 16-bit. All 32768
    // bytes follow, and the 0x17 entry right behind them must still be found.
    KPLoginBytes frame = answerFrame(kSeq, 0, "0010 8000");
    frame.insert(frame.end(), pin.begin(), pin.end());
    KPLoginBytes tail = bytesFromHex("0017 0001 75");
    frame.insert(frame.end(), tail.begin(), tail.end());
    std::optional<KPLoginResponseInfo> record = decodeAnswer(frame);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pin(), pin);
    EXPECT_EQ(record->appToH5Url(), "u");
}

// Answers that do not fit their own layout, or that carry a type the client refuses. Each yields
// no record at all, and none of them may make the decoder read beyond the bytes it was given
// (the sanitizers of the test build turn such a read into a failure).
TEST(KPLoginTLVDecoderTest, HostileAnswersYieldNoRecord)
{
    // Every case must be refused by getResponseInfo. isAGoodRequest is true only for well-formed
    // frames that hold one of 0x02, 0x04, 0x12, 0x13 or 0x24, alone or among 0x10 and 0x17
    // entries.
    static const struct {
        const char* name;
        KPLoginBytes frame;
        // Well formed, but holding types that only requests carry: the service's side takes it.
        bool isAGoodRequest = false;
    } cases[] = {
        { "no bytes", {} },
        { "30 bytes", KPLoginBytes(30, 0) },
        { "a type that starts in the last byte", answerFrame(kSeq, 0, "00") },
        { "a type without a length field", answerFrame(kSeq, 0, "0010") },
        { "a type with half a length field", answerFrame(kSeq, 0, "0010 00") },
        { "a value running past the end", answerFrame(kSeq, 0, "0010 0005 7070") },
        { "a value running past the end after a good TLV", answerFrame(kSeq, 0, "0017 0001 75 0010 0002 70") },
        { "a length of 0x8000", answerFrame(kSeq, 0, "0010 8000 7070") },
        { "a length of 0xffff", answerFrame(kSeq, 0, "000a ffff 00") },
        { "a length of 0x8000 in 0x0f's picture count", answerFrame(kSeq, 0, "000f 0006 0000 8000 0000") },
        { "0x03 whose inner counts run past its length field",
            answerFrame(kSeq, 0, "0003 0008 0001 0001 0005 0000 6161616161") },
        { "0x03 whose inner counts fall short of its length field",
            answerFrame(kSeq, 0, "0003 000a 0001 0001 0000 0000 6161") },
        { "0x03 shorter than its fixed part", answerFrame(kSeq, 0, "0003 0004 0001 0001") },
        { "0x0e with length 4", answerFrame(kSeq, 0, "000e 0004 00000001") },
        { "0x0e with length 9", answerFrame(kSeq, 0, "000e 0009 00000001 00000002 00") },
        { "0x15 with length 0", answerFrame(kSeq, 0, "0015 0000") },
        { "0x22 with length 4", answerFrame(kSeq, 0, "0022 0004 01000000") },
        { "0x1d whose counts run past its length field",
            answerFrame(kSeq, 0, "001d 000d 0004 00000000 0000 0000 0000 00 6161") },
        { "0x1d missing its union type", answerFrame(kSeq, 0, "001d 000c 0000 00000000 0000 0000 0000") },
        { "0x21 whose text count disagrees with its length", answerFrame(kSeq, 0, "0021 0004 0002 6969 01") },
        { "refused 0x02 alone", answerFrame(kSeq, 0, "0002 0004 0000 0000"), true },
        { "refused 0x02 after valid TLVs", answerFrame(kSeq, 0, "0010 0001 70 0017 0001 75 0002 0004 0000 0000"),
            true },
        { "refused 0x24 first", answerFrame(kSeq, 0, "0024 0001 71 0010 0001 70"), true },
        { "refused 0x24 in the middle", answerFrame(kSeq, 0, "0010 0001 70 0024 0001 71 0017 0001 75"), true },
        { "refused 0x16", answerFrame(kSeq, 0, "0016 0002 007b") },
        { "refused 0x04", answerFrame(kSeq, 0, "0004 0014 3030303230303032303230313038303030303030"), true },
        { "refused 0x12", answerFrame(kSeq, 0, "0012 0004 0000 0000"), true },
        { "refused 0x13", answerFrame(kSeq, 0, "0013 0005 00000001 00"), true },
        { "a type with the top bit set", answerFrame(kSeq, 0, "8010 0001 70") },
        { "type 0", answerFrame(kSeq, 0, "0000 0000") },
        { "an unknown type", answerFrame(kSeq, 0, "0005 0000") },
        { "refused type with a huge length at the end", answerFrame(kSeq, 0, "0010 0001 70 0024 ffff") },
    };
    // "30 bytes" is one short of the 31-byte header. The inner-count cases for 0x03, 0x1d and 0x21
    // show that the fields inside a value must add up to exactly its length field, neither more
    // nor less.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeAnswer(c.frame));
        // A second decoder over the same bytes asks for the service-side record, so a frame the
        // client refuses can still count as a valid request.
        EXPECT_EQ(KPLoginTLVDecoder(c.frame).getRequestInfo().has_value(), c.isAGoodRequest);
    }
}

TEST(KPLoginTLVDecoderTest, EveryTruncationOfAGoodAnswerIsRefused)
{
    const KPLoginBytes frame = answerFrame(kSeq, 0,
        "0003 000b 0001 0002 0001 69 0002 6869"
        "000a 0002 a2a2 000e 0008 00000001 00000002 000f 0006 0001 6b 0001 ff"
        "001d 000d 0000 00000000 0000 0000 0000 01 0021 0003 0000 02 0022 0005 01 00000002");
    ASSERT_TRUE(decodeAnswer(frame));
    // The frame is a header plus seven entries: 31 + 15 + 6 + 12 + 10 + 17 + 7 + 9 = 107 bytes, so
    // the running sums are exactly these entry ends.
    std::vector<size_t> tlvEnds = { 31, 46, 52, 64, 74, 91, 98, 107 };
    // Every prefix shorter than the whole frame is tried. Only those ending exactly on an entry
    // boundary decode, including the bare 31-byte header, while any cut inside the header or an
    // entry is refused.
    for (size_t size = 0; size < frame.size(); ++size) {
        SCOPED_TRACE(size);
        KPLoginBytes cut(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(size));
        bool endsOnATLV = std::find(tlvEnds.begin(), tlvEnds.end(), size) != tlvEnds.end();
        EXPECT_EQ(decodeAnswer(cut).has_value(), endsOnATLV);
    }
}

TEST(KPLoginTLVDecoderTest, RequestTLVsAreDecodedOnTheServiceSide)
{
    // 0x04 carries its 20-character block with nothing after it, hence the empty GUID below. 0x12
    // is in the picture-refresh form.
    KPLoginBytes frame = answerFrame(kSeq, 0,
        "0004 0014 3030303230303032303230313038303030303030"
        "0012 0009 0004 61626364 0001 30");
    std::optional<KPLoginDecodedRequest> request = KPLoginTLVDecoder(frame).getRequestInfo();
    ASSERT_TRUE(request);
    // tlvTypes lists the entry types in the order they appear in the frame.
    EXPECT_EQ(request->tlvTypes, (std::vector<int16_t> { 0x04, 0x12 }));
    EXPECT_EQ(request->tlvInfo.seq(), static_cast<int32_t>(kSeq));
    EXPECT_EQ(request->tlvInfo.guidVersion(), 2);
    // guidVersion and osVer are parsed back out of the hexadecimal text of the block, the same
    // text KPLoginTLVEncoderTest expects for 8.1.2.
    EXPECT_EQ(request->tlvInfo.osVer(), 0x02010800);
    EXPECT_EQ(request->tlvInfo.guid(), "");
    EXPECT_EQ(request->tlvInfo.encryptKey(), "abcd");
    EXPECT_EQ(request->tlvInfo.authCode(), "0") << "the refresh form reads as the answer \"0\"";
    EXPECT_FALSE(KPLoginTLVDecoder(frame).getResponseInfo()) << "the client refuses request types in answers";
}

TEST(KPLoginTLVDecoderTest, MalformedGUIDBlocksAreRefusedOnTheServiceSide)
{
    // The 0x04 block must be exactly 20 hexadecimal characters followed by as many GUID bytes as
    // its count states. Any mismatch refuses the whole request.
    static const struct {
        const char* name;
        const char* tlvHex;
    } cases[] = {
        { "block text shorter than 20", "0004 0002 3030" },
        { "block text that is not hexadecimal", "0004 0014 7a30303230303032303230313038303030303030" },
        { "GUID count larger than the rest", "0004 0015 3030303230303032303230313038303030303032 41" },
        { "GUID count smaller than the rest", "0004 0016 3030303230303032303230313038303030303031 4142" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KPLoginTLVDecoder(answerFrame(kSeq, 0, c.tlvHex)).getRequestInfo());
    }
}
