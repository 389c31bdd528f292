/*
 * Table tests for HVKReplyEnvelope's static readers, which take a decoded reply as optional json.
 * They decide success and read the numeric code, the message, the data object and the gateway's
 * payload, which arrives as JSON text inside data. A third test checks the defaults of fresh
 * HVKRequestSetup and HVKNetShowSetup descriptors and how an extra-parameters block merges over
 * params.
 */
#include "Common/net/HVKReplyEnvelope.h"

#include <gtest/gtest.h>

#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/HVKRequestSetup.h"

namespace {

using nlohmann::json;

TEST(HVKReplyEnvelopeTest, SuccessOnlyForAnObjectWhoseCodeIsPresentAndZero)
{
    struct Case {
        const char* name;
        std::optional<json> reply;
        bool success;
        std::optional<long> code;
    };
    // The code may be a number, a real or a trimmed text, and success needs it to read as 0.
    // Non-numeric text, empty text and false all give code 0 without success, so success is not
    // simply code() == 0. A null, missing or array code, or a reply that is not an object, gives
    // no code at all.
    const Case cases[] = {
        { "number 0", json { { "code", 0 }, { "data", json::object() } }, true, 0 },
        { "text 0", json { { "code", "0" } }, true, 0 },
        { "text 00 with blanks", json { { "code", " 00 " } }, true, 0 },
        { "real 0", json { { "code", 0.0 } }, true, 0 },
        { "failure code", json { { "code", -5 }, { "msg", "已在其他终端完成" } }, false, -5 },
        { "failure code as text", json { { "code", "3001" } }, false, 3001 },
        { "no body that decoded", std::nullopt, false, std::nullopt },
        { "no code", json { { "msg", "x" } }, false, std::nullopt },
        { "null code", json { { "code", nullptr } }, false, std::nullopt },
        { "code that is no number", json { { "code", "abc" } }, false, 0 },
        { "empty code", json { { "code", "" } }, false, 0 },
        { "code false", json { { "code", false } }, false, 0 },
        { "code in an array", json { { "code", json::array({ 0 }) } }, false, std::nullopt },
        { "reply is an array", json::array({ { { "code", 0 } } }), false, std::nullopt },
        { "reply is a text", json("0"), false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HVKReplyEnvelope::isSuccess(c.reply), c.success);
        EXPECT_EQ(HVKReplyEnvelope::code(c.reply), c.code);
    }
}

TEST(HVKReplyEnvelopeTest, ReadsMessageDataAndTheGatewayPayload)
{
    const json form = { { "code", 0 }, { "msg", "成功" }, { "data", { { "tgId", 7 } } } };
    EXPECT_EQ(HVKReplyEnvelope::message(form), "成功");
    EXPECT_EQ(HVKReplyEnvelope::dataDictionary(form), json({ { "tgId", 7 } }));
    // gatewayPayload parses data only when data is text; here data is an object, so the result is
    // nullopt.
    EXPECT_EQ(HVKReplyEnvelope::gatewayPayload(form), std::nullopt) << "form data is no JSON text";

    const json gateway = { { "code", 0 }, { "data", R"({"data":[1,2],"page":{"totalPage":3}})" } };
    EXPECT_EQ(HVKReplyEnvelope::gatewayPayload(gateway), json::parse(R"({"data":[1,2],"page":{"totalPage":3}})"));
    // Broken JSON text yields nullopt, not an exception.
    EXPECT_EQ(HVKReplyEnvelope::gatewayPayload(json { { "data", "{broken" } }), std::nullopt);
    EXPECT_EQ(HVKReplyEnvelope::gatewayPayload(std::nullopt), std::nullopt);
    // A null msg reads as no message rather than an empty text.
    EXPECT_EQ(HVKReplyEnvelope::message(json { { "msg", nullptr } }), std::nullopt);
}

TEST(HVKDescriptorsTest, FreshDescriptorsAndTheExtraParametersBlock)
{
    const auto setup = HVKRequestSetup::create();
    // Method 0, the fresh value, reads as "GET"; 2 reads as "POST".
    EXPECT_EQ(setup->requestMethodDesc(), "GET");
    EXPECT_EQ(setup->mergedParameters(), json::object()) << "a fresh descriptor sends no parameters";
    setup->setReqeustMethod(2);
    EXPECT_EQ(setup->requestMethodDesc(), "POST");

    setup->setParams({ { "a", "1" }, { "b", "2" } });
    setup->setAdditionalParamsBlock([] { return json { { "b", "block" }, { "c", "3" } }; });
    // Where keys clash the block wins, so "b" becomes "block"; clearing the block brings back
    // params alone.
    EXPECT_EQ(setup->mergedParameters(), json({ { "a", "1" }, { "b", "block" }, { "c", "3" } }));
    setup->setAdditionalParamsBlock(nullptr);
    EXPECT_EQ(setup->mergedParameters(), json({ { "a", "1" }, { "b", "2" } }));
    // A value that is not an object is replaced by an empty object instead of being stored.
    setup->setParams(json("not a dictionary"));
    EXPECT_EQ(setup->params(), json::object());

    const auto show = HVKNetShowSetup::create();
    // A fresh show descriptor shows no HUD, can be cancelled, raises no alert and has no
    // indicator.
    EXPECT_FALSE(show->showHUD());
    EXPECT_TRUE(show->canCancel());
    EXPECT_FALSE(show->ifNeedAlertError());
    EXPECT_EQ(show->indicator(), nullptr);
}

} // namespace
