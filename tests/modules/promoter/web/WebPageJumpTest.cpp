#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/promoter/web/WebPageJump.h"
#include "platform/foundation/NSStringEscaping.h"

// The token text keeps its fixed layout and parses back to the exact target, whatever the target
// holds; the load address carries the target as one query value that decodes back to it.
TEST(WebPageJumpTest, TargetsSurviveTheTokenTextAndTheLoadAddress)
{
    const char* targets[] = {
        "http://recharge.fieldlark.test/chongzhi/index.action",
        "http://item.fieldlark.test/m/item/1100201.html?from=\"home\"&x=a\\b#top",
        "http://item.fieldlark.test/商品?名=米\n面",
        "",
    };
    for (const std::string target : targets) {
        SCOPED_TRACE(target);
        const auto text = WebPageJump::tokenText(target);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->starts_with("{\"action\":\"to\",\"to\":\"")) << *text;
        EXPECT_TRUE(text->ends_with("\",  \"app\" : \"FieldlarkManager\"}")) << *text;
        const auto parsed = nlohmann::json::parse(*text, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << *text;
        EXPECT_EQ(parsed.value("to", "(none)"), target);
        EXPECT_EQ(parsed.value("app", "(none)"), "FieldlarkManager");

        const std::string address
            = WebPageJump::loadAddress("http://pages.fieldlark.test/mobile/jump", "KEY_1-x", target);
        const std::string prefix = "http://pages.fieldlark.test/mobile/jump?kpmpkey=KEY_1-x&to=";
        ASSERT_TRUE(address.starts_with(prefix)) << address;
        const std::string escaped = address.substr(prefix.size());
        EXPECT_EQ(escaped.find_first_of("?&#=\"\\ \n"), std::string::npos) << escaped;
        EXPECT_EQ(platform::NSString::stringByRemovingPercentEncoding(escaped), target);
    }
    EXPECT_FALSE(WebPageJump::tokenText(std::nullopt));
}
