/*
 * Unit tests for codecs that need no server: FormDecoding's form parsing and base64url, the
 * bar-code symbol table and its module expansion, calendar boundaries in China time, and the
 * push-line parser's acceptance of the client's leading comma. Most tests are tables of inputs
 * with their expected results.
 */
#include "backend/core/ChinaTime.h"
#include "backend/core/FormDecoding.h"
#include "backend/pages/BarCode.h"
#include "backend/push/PushLineParser.h"

#include <gtest/gtest.h>

namespace backend {
namespace {

TEST(FormDecodingTest, ParsesFormsAndRefusesMalformedOnes)
{
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::map<std::string, std::string> fields;
    };
    // An escape that is cut short or has bad hex, bytes that decode to invalid UTF-8 (overlong or
    // surrogate), or an empty key fail the whole form; empty pairs are skipped and the last repeat
    // of a key wins.
    const Case cases[] = {
        { "plain", "a=1&b=two", true, { { "a", "1" }, { "b", "two" } } },
        { "plus and escapes", "q=a+b%2Bc%26d%3De", true, { { "q", "a b+c&d=e" } } },
        { "no value", "flag&x=", true, { { "flag", "" }, { "x", "" } } },
        { "empty pairs", "&&a=1&&", true, { { "a", "1" } } },
        { "repeated key keeps the last", "a=1&a=2", true, { { "a", "2" } } },
        { "chinese", "n=%E6%9D%8E", true, { { "n", "李" } } },
        { "truncated escape", "a=%4", false, {} },
        { "bad hex", "a=%G1", false, {} },
        { "overlong UTF-8", "a=%C0%AF", false, {} },
        { "surrogate", "a=%ED%A0%80", false, {} },
        { "empty key", "=1", false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = FormDecoding::parseForm(c.body);
        ASSERT_EQ(r.form.has_value(), c.ok) << r.error.detail;
        if (c.ok) {
            EXPECT_EQ(r.form->fields, c.fields);
        }
    }
}

TEST(FormDecodingTest, Base64UrlRoundTripsAndRejectsJunk)
{
    // Five bytes are not a multiple of three, so standard base64 would pad; the encoder must leave
    // the padding out, yet the decoder still accepts it back.
    const std::string bytes("\xfb\xff\x00\x10\x83", 5);
    const std::string text = FormDecoding::base64UrlEncode(bytes);
    EXPECT_EQ(text.find('='), std::string::npos);
    EXPECT_EQ(text.find('+'), std::string::npos);
    EXPECT_EQ(FormDecoding::base64UrlDecode(text), bytes);
    EXPECT_EQ(FormDecoding::base64UrlDecode(text + "=="), bytes);
    EXPECT_FALSE(FormDecoding::base64UrlDecode("ab$d"));
    // Five characters leave a lone six-bit group that cannot form a byte.
    EXPECT_FALSE(FormDecoding::base64UrlDecode("abcde"));
}

TEST(BarCodeTest, SymbolTableIsWellFormed)
{
    const auto& patterns = BarCode::symbolPatterns();
    ASSERT_EQ(patterns.size(), 107u);
    std::set<std::string> distinct(patterns.begin(), patterns.end());
    EXPECT_EQ(distinct.size(), 107u);
    for (size_t i = 0; i < patterns.size(); ++i) {
        int modules = 0;
        for (char c : patterns[i])
            modules += c - '0';
        // Each pattern is digits of bar and space widths summing to 11 modules, except the last
        // entry, index 106, which sums to 13.
        EXPECT_EQ(modules, i == 106 ? 13 : 11) << i;
    }
    // Start B, one symbol per character, check symbol, stop.
    const auto bars = BarCode::modules("HB13");
    ASSERT_TRUE(bars);
    // For the four characters of "HB13": start, four symbols, check and stop make six 11-module
    // symbols plus the 13-module last one, so 66 + 13 = 79.
    EXPECT_EQ(bars->size(), 11u * (1 + 4 + 1) + 13u);
    EXPECT_FALSE(BarCode::modules(""));
    EXPECT_FALSE(BarCode::modules("中"));
    // An empty text, a non-ASCII character, and one character over kMaxLength each give no
    // modules.
    EXPECT_FALSE(BarCode::modules(std::string(BarCode::kMaxLength + 1, 'A')));
}

TEST(ChinaTimeTest, CalendarBoundariesAreInChinaTime)
{
    // 2015-12-31 16:30 UTC is 2016-01-01 00:30 in China.
    const int64_t t = 1451579400000;
    EXPECT_EQ(ChinaTime::dateTimeText(t), "2016-01-01 00:30:00");
    EXPECT_EQ(ChinaTime::monthText(t), "2016-01");
    EXPECT_EQ(ChinaTime::dateTimeText(ChinaTime::startOfMonth(t)), "2016-01-01 00:00:00");
    EXPECT_EQ(ChinaTime::dateTimeText(ChinaTime::startOfWeek(t)), "2015-12-28 00:00:00"); // a Monday
    int64_t begin, end;
    ASSERT_TRUE(ChinaTime::monthRange("2015-12", begin, end));
    // The range of a month ends at the start of the next month, so December 2015 ends where
    // January 2016 begins.
    EXPECT_EQ(end, ChinaTime::startOfMonth(t));
    EXPECT_FALSE(ChinaTime::monthRange("2015-13", begin, end));
    EXPECT_FALSE(ChinaTime::monthRange("15-12", begin, end));
}

TEST(PushLineParserTest, AcceptsTheClientsLeadingCommaForm)
{
    const PushLine line = PushLineParser::parse(
        R"({,"registerId":"A","registerAppId":"com.qh.hvk.fieldlarkmgr","socketOptType":"1","os":"iOS","deviceId":"B"})");
    EXPECT_EQ(line.kind, PushLine::Kind::Register);
    EXPECT_EQ(line.registerId, "A");
    EXPECT_EQ(line.deviceId, "B");
    // A doubled leading comma and a line that is not an object are both Invalid.
    EXPECT_EQ(PushLineParser::parse(R"({,,"registerId":"A"})").kind, PushLine::Kind::Invalid);
    EXPECT_EQ(PushLineParser::parse("[1,2]").kind, PushLine::Kind::Invalid);
}

} // namespace
} // namespace backend
