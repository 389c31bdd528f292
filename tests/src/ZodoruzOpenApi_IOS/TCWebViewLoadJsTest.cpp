// The token storage: the script the hidden web view evaluates gives the page's storage exactly
// the key and the value, whatever characters the value holds.

#include <gtest/gtest.h>

#include "src/ZodoruzOpenApi_IOS/TCWebViewLoadJs.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"

namespace {

using fieldlark::test::runUntil;

// The two string literals of a storage script, read as a page's script engine reads them.
struct StoredPair {
    std::optional<std::string> key;
    std::optional<std::string> value;
};

// Cuts the text between the first `before` and an end marker and reads it as one JSON string
// literal, so escapes count as a page's script engine would count them. With lastAfter the end is
// the last `after` anywhere in the script, so a value whose own text holds the marker is still
// read whole; otherwise it is the first `after` past `before`.
std::optional<std::string> literalBetween(const std::string& script, const std::string& before,
    const std::string& after, bool lastAfter)
{
    const auto start = script.find(before);
    if (start == std::string::npos)
        return std::nullopt;
    const auto from = start + before.size();
    const auto end = lastAfter ? script.rfind(after) : script.find(after, from);
    // An end marker found only before the literal's start leaves nothing to read.
    if (end == std::string::npos || end < from)
        return std::nullopt;
    // Parsing without exceptions turns malformed text into a discarded value, which is not a
    // string and so gives nullopt.
    const auto parsed = nlohmann::json::parse(script.substr(from, end - from), nullptr, false);
    if (!parsed.is_string())
        return std::nullopt;
    return parsed.get<std::string>();
}

StoredPair readStorageScript(const std::string& script)
{
    // The key sits between the storage index and the encode call; the value runs from the encode
    // call to the closing try/catch text, taken at its last occurrence.
    return { literalBetween(script, "localStorage[", "] = encodeURIComponent(", false),
        literalBetween(script, "] = encodeURIComponent(", ");}catch(e){}}", true) };
}

class TCWebViewLoadJsTest : public fieldlark::test::KWScreensPhoneTest { };

TEST_F(TCWebViewLoadJsTest, TheStorageScriptParsesBackToTheSameValue)
{
    const std::string values[] = {
        "plain-token",
        "it's \"quoted\" \\ and\nbroken",
        "</script><script>alert(1)</script>",
        "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
        "中文令牌",
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        const auto script = TCWebViewLoadJs::storageScript("OPENID_1104862731", value);
        // None of these four may appear in the script: the first could close an enclosing script
        // element and the other three break the script's line.
        EXPECT_EQ(script.find("</"), std::string::npos);
        EXPECT_EQ(script.find('\n'), std::string::npos);
        EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
        EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos);
        EXPECT_TRUE(script.starts_with("if(!!window.localStorage){try{document.domain=\"kworchard.fieldlark.test\";"));
        const auto stored = readStorageScript(script);
        EXPECT_EQ(stored.key, std::optional<std::string>("OPENID_1104862731"));
        EXPECT_EQ(stored.value, std::optional(value));
    }
}

TEST_F(TCWebViewLoadJsTest, TheHiddenPageOnTheOrchardHostGetsTheScript)
{
    const auto storage = TCWebViewLoadJs::getInstance();
    EXPECT_EQ(TCWebViewLoadJs::getInstance(), storage);
    // With no open id the call opens no page at all.
    storage->loadJS(std::string("1104862731"), std::nullopt, std::string("x"));
    EXPECT_EQ(storage->webView(), nullptr) << "nothing without an open id";

    const std::string token = "a'b\\c</script>\nd";
    storage->loadJS(std::string("1104862731"), std::string("OID"), token);
    const auto page = storage->webView();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame().size.width, 0);
    EXPECT_EQ(page->superview(), appWindow()->rootViewController()->view());
    // The script is evaluated on a later turn of the run loop, not inside loadJS, so the test
    // polls for it.
    ASSERT_TRUE(runUntil([&] { return !page->evaluatedScripts().empty(); }));
    const auto stored = readStorageScript(page->evaluatedScripts().front());
    // The key joins the open id and the app id with an underscore.
    EXPECT_EQ(stored.key, std::optional<std::string>("OID_1104862731"));
    EXPECT_EQ(stored.value, std::optional(token));
    // Whether the page came or not, the hidden view goes afterwards.
    ASSERT_TRUE(runUntil([&] { return storage->webView() == nullptr; }));
    EXPECT_EQ(page->superview(), nullptr);

    // clear drops the shared instance, so the next getInstance builds a fresh one.
    TCWebViewLoadJs::clear();
    EXPECT_NE(TCWebViewLoadJs::getInstance(), storage);
}

} // namespace
