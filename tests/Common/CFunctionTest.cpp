/*
 * Tests CFunction's discount, month-list, base64, DES, date, trimming, address, text-size, hash,
 * share-link, identity and alert helpers. Most tests run tables of named cases, each under
 * SCOPED_TRACE so a failure names its row. Tests built on UtilitiesTest use that fixture's
 * defaults store, bundle identifier, `signIn` and `advance`; plain TEST ones need none of them.
 */
#include "tests/Common/UtilitiesPhone.h"

#include <cctype>

#include "Common/CFunction.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIFont.h"

using fieldlark::test::UtilitiesTest;
using platform::NSDate;

namespace {

// Noon on the 15th keeps the date well away from either month edge. `value()` throws if the
// calendar cannot build the date.
NSDate middleOfMonth(long year, long month)
{
    platform::NSDateComponents components;
    components.year = year;
    components.month = month;
    components.day = 15;
    components.hour = 12;
    return platform::NSCalendar::currentCalendar().dateFromComponents(components).value();
}

std::string hex(const std::string& bytes)
{
    // Each byte becomes two lowercase digits, high half first: 0xAB gives "ab".
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Reading each byte as unsigned keeps `byte >> 4` within 0..15 for bytes of 0x80 and above.
    for (unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

} // namespace

TEST(CFunctionTexts, DiscountTextReadsTheTenthsOffThePrintedRatio)
{
    // The expected texts show the price over market ratio times ten, raised at the first decimal
    // with a trailing ".0" dropped. For example, 1/3 gives 3.33, shown as "3.4", and 7.99/10 gives
    // 7.99, shown as "8". Any result reaching 10 gives "优惠", as does a negative price or a market
    // price that is zero or below.
    const struct {
        const char* name;
        float price;
        float marketPrice;
        const char* text;
    } cases[] = {
        { "half", 5, 10, "5折" },
        { "a third rounds its tenth up", 1, 3, "3.4折" },
        { "7.99 of 10 rounds to a whole", 7.99f, 10, "8折" },
        { "9.9 exactly", 99, 100, "9.9折" },
        { "a tenth", 1, 100, "0.1折" },
        { "8.11 rounds up a tenth", 8.11f, 10, "8.2折" },
        { "free", 0, 10, "0折" },
        { "same price", 10, 10, "优惠" },
        { "dearer than the market", 12, 10, "优惠" },
        { "rounds up to ten", 9.95f, 10, "优惠" },
        { "negative price", -1, 10, "优惠" },
        { "negative market price", 1, -10, "优惠" },
        { "no market price", 0, 0, "优惠" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFunction::showDiscontWith(c.price, c.marketPrice), c.text);
    }
}

// The count is the months from 2015-04 through the given month. For "today": 9 months of 2015,
// plus 120 months for 2016 to 2025, plus 12 months gives 141.
TEST(CFunctionTexts, MonthListRunsFromTheGivenMonthBackToApril2015NewestFirst)
{
    const struct {
        const char* name;
        long year;
        long month;
        std::size_t count;
        const char* first;
        const char* eleventh;
    } cases[] = {
        { "first year", 2015, 7, 4, "2015-07", nullptr },
        { "the first month", 2015, 4, 1, "2015-04", nullptr },
        { "second year", 2016, 2, 11, "2016-02", "2015-04" },
        { "second year's January", 2016, 1, 10, "2016-01", nullptr },
        // Every later year reaches back to the start as well, so the settled history of a real
        // date is never empty.
        { "2017", 2017, 1, 22, "2017-01", "2016-03" },
        { "today", 2026, 12, 141, "2026-12", "2026-02" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto months = CFunction::getInteralArrayStartDate(middleOfMonth(c.year, c.month));
        ASSERT_TRUE(months);
        ASSERT_EQ(months->size(), c.count);
        EXPECT_EQ(months->front(), c.first);
        // The oldest entry is 2015-04 for every date accepted.
        EXPECT_EQ(months->back(), "2015-04");
        if (c.eleventh) {
            EXPECT_EQ((*months)[10], c.eleventh);
        }
        // Zero-padded "YYYY-MM" texts compare as strings in date order. A strict greater-than
        // therefore proves both the ordering and that no month appears twice.
        for (std::size_t i = 1; i < months->size(); ++i)
            EXPECT_GT((*months)[i - 1], (*months)[i]) << "newest first, no month twice";
    }
    EXPECT_EQ(*CFunction::getInteralArrayStartDate(middleOfMonth(2015, 7)),
        (std::vector<std::string> { "2015-07", "2015-06", "2015-05", "2015-04" }));
    // A date before April 2015 gives no list at all, not an empty one.
    EXPECT_FALSE(CFunction::getInteralArrayStartDate(middleOfMonth(2015, 3)));
    EXPECT_FALSE(CFunction::getInteralArrayStartDate(middleOfMonth(2014, 12)));
}

TEST(CFunctionTexts, Base64WritesStandardPaddedTextAndReadsItBackStrictly)
{
    const struct {
        const char* name;
        std::string data;
        // Nothing: checked by the round trip alone.
        const char* text;
    } encodings[] = {
        { "empty", "", "" },
        { "one byte", "f", "Zg==" },
        { "two bytes", "fo", "Zm8=" },
        { "three bytes", "foo", "Zm9v" },
        { "six bytes", "foobar", "Zm9vYmFy" },
        { "high bytes use + and /", std::string("\xfb\xff\xbf", 3), "+/+/" },
        { "longer than a line", std::string(100, 'a'), nullptr },
    };
    for (const auto& c : encodings) {
        SCOPED_TRACE(c.name);
        const auto text = CFunction::base64EncodedStringFrom(c.data);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        // 100 bytes encode to 136 characters with no line breaks, so the output is never wrapped.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Each encoding must decode back to its exact bytes.
        EXPECT_EQ(CFunction::dataWithBase64EncodedString(text), c.data);
    }

    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> data;
    } decodings[] = {
        { "white space is skipped", " Zm9v\r\nYmFy\t", "foobar" },
        { "padding is ignored wherever it stands", "Zm=9vYm=Fy", "foobar" },
        { "without padding", "Zm8", "fo" },
        { "a character outside the alphabet", "Zm9v*mFy", std::nullopt },
        { "the URL-safe alphabet is not this one", "-_-_", std::nullopt },
        { "a final single character", "Zm9vY", std::nullopt },
        { "not ASCII", "Zm9v中", std::nullopt },
        { "nothing", "", "" },
    };
    // Whitespace and '=' are skipped wherever they stand, and unpadded input is accepted.
    // Characters outside the standard alphabet are refused. A single leftover character, with too
    // few bits for a byte, is refused too. "Zm8" holds 18 bits, enough for two bytes.
    for (const auto& c : decodings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFunction::dataWithBase64EncodedString(c.text), c.data);
    }
}

TEST(CFunctionTexts, DESCiphersEightByteBlocksUnderTheKeysFirstEightBytes)
{
    // The reference cipher's answer for this key and block (two blocks: the data and its padding).
    EXPECT_EQ(hex(CFunction::DESEncrypt("12345678", "12345678").value()), "96d0028878d58c89feb959b7d4642fcb");

    const struct {
        const char* name;
        std::string key;
        std::string sameKey;
    } keys[] = {
        { "a longer key counts its first eight bytes", "12345678-and-more", "12345678" },
        { "a shorter key is filled with zero bytes", "ab", std::string("ab\0\0\0\0\0\0", 8) },
        { "an empty key is all zero", "", std::string(8, '\0') },
    };
    // The key is cut or zero-filled to eight bytes. Each key must therefore encipher exactly as
    // its eight-byte form does, and decipher back to the text.
    for (const auto& c : keys) {
        SCOPED_TRACE(c.name);
        const auto enciphered = CFunction::DESEncrypt("禾岭通 promoter", c.key);
        ASSERT_TRUE(enciphered);
        EXPECT_EQ(enciphered->size() % 8, 0u);
        EXPECT_EQ(enciphered, CFunction::DESEncrypt("禾岭通 promoter", c.sameKey));
        EXPECT_EQ(CFunction::DESDecrypt(*enciphered, c.key), "禾岭通 promoter");
    }

    const auto enciphered = CFunction::DESEncrypt("a secret text", "key").value();
    // A cut-off ciphertext is refused rather than partly deciphered.
    EXPECT_FALSE(CFunction::DESDecrypt(enciphered.substr(0, 5), "key")) << "not whole blocks";
    // A wrong key may give no text or a different one; either way it is not the original.
    EXPECT_NE(CFunction::DESDecrypt(enciphered, "other"), "a secret text");
    EXPECT_EQ(CFunction::DESEncrypt("", "key").value().size(), 8u) << "one block of padding";
}

// base64StringFromText is DES under the bundle identifier, then base64. textFromBase64String
// reverses both steps.
TEST_F(UtilitiesTest, Base64TextsAreEncipheredUnderTheBundleIdentifier)
{
    const std::string text = "pin_测试-001";
    const auto base64 = CFunction::base64StringFromText(text);
    EXPECT_EQ(base64, CFunction::base64EncodedStringFrom(CFunction::DESEncrypt(text, bundleIdentifier).value()));
    EXPECT_EQ(CFunction::textFromBase64String(base64), text);

    // Absent and empty input give an empty text on both ways, unlike malformed input, which gives
    // nothing.
    EXPECT_EQ(CFunction::base64StringFromText(std::nullopt), "");
    EXPECT_EQ(CFunction::base64StringFromText(""), "");
    EXPECT_EQ(CFunction::textFromBase64String(std::nullopt), "");
    EXPECT_EQ(CFunction::textFromBase64String(""), "");
    EXPECT_FALSE(CFunction::textFromBase64String("not base64!"));
    EXPECT_FALSE(CFunction::textFromBase64String("Zm9vYmFy")) << "six bytes are no whole block";
}

TEST(CFunctionTexts, DateTextsUseTheFullPatternBothWays)
{
    // Noon plus 3:04:05 gives 15:04:05 in the calendar's local time, which the formatted text must
    // show.
    const auto date = middleOfMonth(2015, 7).dateByAddingTimeInterval(3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(CFunction::stringFromDate(date), "2015-07-15 15:04:05");
    // Parsing the text returns the same instant.
    EXPECT_EQ(CFunction::dateFromString("2015-07-15 15:04:05"), date);

    const struct {
        const char* name;
        const char* text;
    } refused[] = {
        { "date only", "2015-07-15" },
        { "month out of range", "2015-13-01 00:00:00" },
        { "trailing text", "2015-07-15 15:04:05 +0800" },
        { "empty", "" },
    };
    // Parsing is strict: the whole text must fit the full date-and-time pattern with valid fields.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CFunction::dateFromString(c.text));
    }
}

TEST(CFunctionTexts, EmptinessAndTrimming)
{
    const struct {
        const char* name;
        std::optional<nlohmann::json> value;
        bool empty;
    } cases[] = {
        { "nothing", std::nullopt, true },
        { "the null object", nlohmann::json(), true },
        { "empty text", "", true },
        { "three blanks", "   ", true },
        { "line breaks only", "\n\r\n", true },
        { "a letter between blanks", "  a  ", false },
        { "a number", 0, false },
        { "an empty array", nlohmann::json::array(), false },
    };
    // Only texts are trimmed before the emptiness check. JSON null and absence count as empty,
    // while a number or an empty array does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFunction::isEmptyForStr(c.value), c.empty);
    }
    EXPECT_EQ(CFunction::trimLeftAndRight(" \t 张三 李四\n"), "张三 李四");
    // Trimming nothing gives nothing, not an empty text.
    EXPECT_FALSE(CFunction::trimLeftAndRight(std::nullopt));
}

TEST(CFunctionTexts, AddressLosesItsLeadingAdministrativePart)
{
    const struct {
        const char* name;
        std::optional<std::string> address;
        const char* shortened;
    } cases[] = {
        { "city and district", "某市某区某路8号", "某路8号" },
        { "county wins over city", "某市某县某镇", "某镇" },
        { "district wins over city", "北京市朝阳区建国路", "建国路" },
        { "none of them", "某路8号", "某路8号" },
        { "empty", "", "" },
        { "nothing", std::nullopt, "" },
    };
    // Everything up to and including a district (区) or county (县) is dropped, even after a city
    // (市). An address with neither is kept whole, and an absent address gives an empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFunction::cutAddress(c.address), c.shortened);
    }
}

TEST(CFunctionTexts, TextSizeMeasuresWrappedLinesWithoutRounding)
{
    const auto font = platform::UIFont::systemFontOfSize(15);
    const std::string text = "推广链接已复制到剪贴板，可以粘贴给好友";
    const auto size = CFunction::getTextSize(text, font, { 100, 1000 });
    platform::NSTextAttributes attributes;
    attributes.font = font;
    // The size must equal the platform's bounding rectangle with the same options, unrounded.
    EXPECT_EQ(size,
        platform::NSStringDrawing::boundingRectWithSize(text, { 100, 1000 },
            platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading, attributes)
            .size);
    EXPECT_LE(size.width, 100);
    // Text wider than 100 points must wrap onto more than one line.
    EXPECT_GT(size.height, font.lineHeight()) << "wrapped onto more than one line";
    // Absent text measures as a zero size.
    EXPECT_EQ(CFunction::getTextSize(std::nullopt, font, { 100, 1000 }), platform::CGSize {});
}

TEST(CFunctionTexts, DigestAndIdentifiers)
{
    EXPECT_EQ(CFunction::md5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CFunction::md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // md5Hash works on bytes, so the characters and their escaped byte form must hash alike.
    EXPECT_EQ(CFunction::md5Hash("密码"), CFunction::md5Hash("\xe5\xaf\x86\xe7\xa0\x81"));

    // Each call gives a fresh 32-digit hex identifier with no dashes.
    const auto first = CFunction::appUUID();
    const auto second = CFunction::appUUID();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find('-'), std::string::npos);
    EXPECT_TRUE(
        std::all_of(first.begin(), first.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    EXPECT_NE(first, second);
}

TEST_F(UtilitiesTest, ShareLinkCarriesTheStoredPromoterCodeOrStaysAsItIs)
{
    const std::string link = "http://m.qihuai.test/promote/index.html";
    // With no code stored the link is given back unchanged, never with an absent code in it.
    EXPECT_EQ(CFunction::getShareTgIDUrlWithUrl(link), link);
    // An empty stored code counts as none.
    defaults()->setObject("", "tgid");
    EXPECT_EQ(CFunction::getShareTgIDUrlWithUrl(link), link);

    const struct {
        const char* name;
        nlohmann::json code;
        std::string link;
        const char* shared;
    } cases[] = {
        { "link without a query", "8827301", link, "http://m.qihuai.test/promote/index.html?tgId=8827301" },
        { "link with a query", "8827301", link + "?from=app",
            "http://m.qihuai.test/promote/index.html?from=app&tgId=8827301" },
        { "code stored as a number", 42, link, "http://m.qihuai.test/promote/index.html?tgId=42" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row overwrites the stored code. A code stored as a number is written as its digits.
        // The code is joined with '&' after an existing query, otherwise with '?'.
        defaults()->setObject(c.code, "tgid");
        EXPECT_EQ(CFunction::getShareTgIDUrlWithUrl(c.link), c.shared);
    }
    EXPECT_FALSE(CFunction::getShareTgIDUrlWithUrl(std::nullopt));
}

TEST_F(UtilitiesTest, IdentityComesFromTheLoginLibrarysTicketRecord)
{
    // Signed out, every identity helper gives nothing or false.
    signIn(std::nullopt);
    EXPECT_FALSE(CFunction::getUserPinNoEncode());
    EXPECT_FALSE(CFunction::getUserPin());
    EXPECT_FALSE(CFunction::getUserIsLogin());

    signIn("jd_王 五%");
    EXPECT_EQ(CFunction::getUserPinNoEncode(), "jd_王 五%");
    // getUserPin percent-encodes the raw pin: here the space becomes %20, '%' becomes %25, and the
    // Chinese characters become byte escapes. getUserAccount keeps the raw pin.
    EXPECT_EQ(CFunction::getUserPin(), "jd_%E7%8E%8B%20%E4%BA%94%25");
    EXPECT_EQ(CFunction::getUserAccount(), "jd_王 五%");
    EXPECT_TRUE(CFunction::getUserIsLogin());

    // An empty pin counts as signed out.
    signIn("");
    EXPECT_FALSE(CFunction::getUserIsLogin());
}

TEST_F(UtilitiesTest, StandardAlertsAndTheSelfClosingOne)
{
    CFunction::displayMessage("网络错误");
    auto alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "网络错误");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    alert->clickButtonAtIndex(0);
    // The dismissal completes only on a later turn of the main run loop, so the queue is checked
    // after running the pending work.
    platform::RunLoop::main().runPending();
    ASSERT_TRUE(platform::UIAlertView::queuedAlerts().empty());

    CFunction::showMessage("已保存");
    alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "已保存");
    EXPECT_EQ(alert->numberOfButtons(), 0);
    // The button-less alert closes itself after two seconds: still visible at 1.9 s, gone by 2.1
    // s.
    advance(1.9);
    EXPECT_TRUE(alert->isVisible()) << "still up before 2 s";
    advance(0.2);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(platform::UIAlertView::queuedAlerts().empty()) << "gone without anyone pressing";

    // Called with no alert to dismiss; the test only needs the call to return.
    CFunction::dismissAlert(nullptr);
}
