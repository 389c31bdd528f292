#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

TEST(NSStringEscapingTest, LegacyURLRuleEscapesOnlyWhatCannotStandInAURL)
{
    static const struct {
        const char* name;
        std::string text;
        std::optional<std::string> escaped;
    } cases[] = {
        { "letters and digits", "abcXYZ019", "abcXYZ019" },
        { "URL punctuation stays", "!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~" },
        { "query stays as it is", "a=b&c=d+e/f", "a=b&c=d+e/f" },
        { "space", "a b", "a%20b" },
        { "percent is escaped", "100%", "100%25" },
        { "an escape is escaped again", "%20", "%2520" },
        { "hash is escaped", "a#b", "a%23b" },
        { "unsafe ASCII", "\"<>[\\]^`{|}", "%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D" },
        { "control characters", "a\nb\t", "a%0Ab%09" },
        { "Chinese as UTF-8", "中文", "%E4%B8%AD%E6%96%87" },
        { "emoji as UTF-8", "\U0001F600", "%F0%9F%98%80" },
        { "pin with at sign and Chinese", "jd_用户@x", "jd_%E7%94%A8%E6%88%B7@x" },
        { "empty", "", "" },
        { "invalid UTF-8 gives nothing", "a\xFF", std::nullopt },
        { "truncated sequence gives nothing", "\xE4\xB8", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::stringByAddingPercentEscapesUsingEncoding(c.text), c.escaped);
    }
}

TEST(NSStringEscapingTest, LegacyRuleWithAdjustments)
{
    // As URL-argument escaping uses it: reserved characters escaped as well.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b&c=d/e?f#g", "", "!*'();:@&=+$,/?%#[]"),
        "a%20b%26c%3Dd%2Fe%3Ff%23g");
    // Characters left unescaped win over the rule, "%" included.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b%20c", ";/?:@=&$-_.+!*'(),%", ""), "a%20b%20c");
    // Either list may name characters beyond ASCII; a damaged byte in a list names none of the
    // text's characters.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("\xC3\xA9 \xC3\xBC~", "\xC3\xA9", "~"), "\xC3\xA9%20%C3%BC%7E");
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a\xC3\xA9", "\xA9",
                  "\xC3\xA9"
                  "a"),
        "%61%C3%A9");
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a\xC0", "", ""), std::nullopt);
}

TEST(NSStringEscapingTest, AllowedCharacterSets)
{
    static const struct {
        const char* name;
        std::string text;
        NSCharacterSet allowed;
        std::string escaped;
    } cases[] = {
        { "query keeps its punctuation", "a=b&c/d?e:f@g", NSCharacterSet::URLQueryAllowedCharacterSet(),
            "a=b&c/d?e:f@g" },
        { "query escapes space, hash and percent", "a b#c%d", NSCharacterSet::URLQueryAllowedCharacterSet(),
            "a%20b%23c%25d" },
        { "query escapes non-ASCII", "中", NSCharacterSet::URLQueryAllowedCharacterSet(), "%E4%B8%AD" },
        { "query minus the form delimiters", "a=b&c+d",
            NSCharacterSet::URLQueryAllowedCharacterSet().setByRemovingCharactersInString("&=+"), "a%3Db%26c%2Bd" },
        { "path escapes question mark and semicolon", "a/b?c;d", NSCharacterSet::URLPathAllowedCharacterSet(),
            "a/b%3Fc%3Bd" },
        { "host keeps brackets", "[::1]", NSCharacterSet::URLHostAllowedCharacterSet(), "[::1]" },
        { "user escapes colon and at sign", "a:b@c", NSCharacterSet::URLUserAllowedCharacterSet(), "a%3Ab%40c" },
        { "characters of a text", "abc", NSCharacterSet::characterSetWithCharactersInString("b"), "%61b%63" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters(c.text, c.allowed), c.escaped);
    }
}

TEST(NSStringEscapingTest, Unescaping)
{
    static const struct {
        const char* name;
        std::string text;
        std::optional<std::string> unescaped;
    } cases[] = {
        { "space", "a%20b", "a b" },
        { "lower-case digits", "%e4%b8%ad", "中" },
        { "plus stays", "a+b", "a+b" },
        { "no escapes", "plain", "plain" },
        { "double escape undone once", "%2520", "%20" },
        { "empty", "", "" },
        { "percent at the end", "abc%", std::nullopt },
        { "one digit only", "abc%2", std::nullopt },
        { "not hexadecimal", "%zz", std::nullopt },
        { "bytes that are not UTF-8", "%FF%FE", std::nullopt },
        { "truncated UTF-8", "%E4%B8", std::nullopt },
        { "encoded NUL is kept", "a%00b", std::string("a\0b", 3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::stringByReplacingPercentEscapesUsingEncoding(c.text), c.unescaped);
        EXPECT_EQ(NSString::stringByRemovingPercentEncoding(c.text), c.unescaped);
    }
}

TEST(NSStringEscapingTest, EscapingThenUnescapingGivesTheTextBack)
{
    const std::string texts[] = { "jd_用户@x 100%", "a#b?c=d&e", "\U0001F600 \"q\"", "" };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<std::string> escaped = NSString::stringByAddingPercentEscapesUsingEncoding(text);
        ASSERT_TRUE(escaped.has_value());
        EXPECT_EQ(NSString::stringByReplacingPercentEscapesUsingEncoding(*escaped), text);
    }
}

} // namespace

TEST(NSDataBase64Test, TheStandardTextIsPaddedAndReadsBackToTheSameBytes)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { std::string("\xff\xfe\x00", 3), "//4A" },
        { "用户取消", "55So5oi35Y+W5raI" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::NSData::base64EncodedString(c.bytes), c.text);
        EXPECT_EQ(platform::NSData::dataWithBase64EncodedString(c.text), c.bytes);
    }
}
