#include "platform/foundation/NSJSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;
using nlohmann::json;

namespace {

TEST(NSJSONSerializationTest, Decoding)
{
    static const struct {
        const char* name;
        std::string data;
        unsigned options;
        bool accepted;
    } cases[] = {
        { "object", R"({"code":0,"data":{"list":[1,2]},"msg":"成功"})", NSJSONReadingNone, true },
        { "array", "[1, \"a\", null]", NSJSONReadingMutableContainers, true },
        { "surrounding white space", " \n{}\t ", NSJSONReadingNone, true },
        { "byte-order mark", "\xEF\xBB\xBF{\"a\":1}", NSJSONReadingNone, true },
        { "escaped slash and unicode", R"({"u":"http:\/\/x\u4E2D"})", NSJSONReadingNone, true },
        { "top-level number refused", "42", NSJSONReadingNone, false },
        { "top-level text refused", "\"abc\"", NSJSONReadingNone, false },
        { "top-level null refused", "null", NSJSONReadingMutableContainers, false },
        { "top-level number with fragments", "42", NSJSONReadingAllowFragments, true },
        { "invalid UTF-8 in a text", "{\"a\":\"\xFF\"}", NSJSONReadingNone, false },
        { "invalid UTF-8 between values", "{\"a\":1}\xC0", NSJSONReadingNone, false },
        { "trailing garbage", "{\"a\":1}x", NSJSONReadingNone, false },
        { "two values", "{}{}", NSJSONReadingNone, false },
        { "truncated", "{\"a\":", NSJSONReadingNone, false },
        { "single quotes", "{'a':1}", NSJSONReadingNone, false },
        { "trailing comma", "[1,]", NSJSONReadingNone, false },
        { "empty data", "", NSJSONReadingAllowFragments, false },
        { "blank data", "   ", NSJSONReadingAllowFragments, false },
        { "HTML error page", "<html><body>502</body></html>", NSJSONReadingNone, false },
        { "nesting too deep", std::string(600, '[') + std::string(600, ']'), NSJSONReadingNone, false },
        { "deep but allowed", std::string(500, '[') + std::string(500, ']'), NSJSONReadingNone, true },
        { "brackets inside texts do not count", "[\"" + std::string(600, '[') + "\"]", NSJSONReadingNone, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<json> decoded = NSJSONSerialization::JSONObjectWithData(c.data, c.options);
        ASSERT_EQ(decoded.hasValue(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(decoded.error().domain(), "NSCocoaErrorDomain");
            EXPECT_EQ(decoded.error().code(), 3840);
        }
    }
}

TEST(NSJSONSerializationTest, DecodedValues)
{
    const Result<json> decoded = NSJSONSerialization::JSONObjectWithData(
        std::string(R"({"big":1436112000000,"real":12.5,"flag":true,"none":null,"text":"a\/b"})"));
    ASSERT_TRUE(decoded.hasValue());
    const json& value = decoded.value();
    EXPECT_EQ(value.value("big", 0LL), 1436112000000LL);
    EXPECT_EQ(value.value("real", 0.0), 12.5);
    EXPECT_TRUE(value.value("flag", false));
    EXPECT_TRUE(value["none"].is_null());
    EXPECT_EQ(value.value("text", ""), "a/b");
}

TEST(NSJSONSerializationTest, Writing)
{
    static const struct {
        const char* name;
        json object;
        unsigned options;
        std::string text;
    } cases[] = {
        { "slashes escaped as the platform does", json { { "url", "http://x/y" } }, NSJSONWritingNone,
            R"({"url":"http:\/\/x\/y"})" },
        { "slashes kept on request", json { { "url", "http://x/y" } }, NSJSONWritingWithoutEscapingSlashes,
            R"({"url":"http://x/y"})" },
        { "non-ASCII as UTF-8", json { { "t", "禾岭通" } }, NSJSONWritingNone, "{\"t\":\"禾岭通\"}" },
        { "control characters", json::array({ "a\nb\x01" }), NSJSONWritingNone, R"(["a\nb\u0001"])" },
        { "numbers", json::array({ 1436112000000LL, 12.5, 3.0, -0.25, true, nullptr }), NSJSONWritingNone,
            "[1436112000000,12.5,3,-0.25,true,null]" },
        { "pretty", json { { "a", json::array({ 1 }) }, { "b", json::object() } }, NSJSONWritingPrettyPrinted,
            "{\n  \"a\" : [\n    1\n  ],\n  \"b\" : {}\n}" },
        { "fragment allowed", json("x"), NSJSONWritingFragmentsAllowed, "\"x\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> written = NSJSONSerialization::dataWithJSONObject(c.object, c.options);
        ASSERT_TRUE(written.hasValue());
        EXPECT_EQ(written.value(), c.text);
        const Result<json> back = NSJSONSerialization::JSONObjectWithData(written.value(), NSJSONReadingAllowFragments);
        ASSERT_TRUE(back.hasValue());
        EXPECT_EQ(back.value(), c.object);
    }
}

TEST(NSJSONSerializationTest, WritingRefusesWhatThePlatformCannotWrite)
{
    static const struct {
        const char* name;
        json object;
    } cases[] = {
        { "top-level text", json("x") },
        { "top-level number", json(1) },
        { "NaN", json::array({ std::nan("") }) },
        { "infinity", json { { "a", HUGE_VAL } } },
        { "invalid UTF-8 text", json::array({ std::string("\xFF") }) },
        { "invalid UTF-8 key", json { { std::string("\xC0"), 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> written = NSJSONSerialization::dataWithJSONObject(c.object);
        ASSERT_FALSE(written.hasValue());
        EXPECT_EQ(written.error().domain(), "NSCocoaErrorDomain");
        EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(c.object));
    }
}

} // namespace
