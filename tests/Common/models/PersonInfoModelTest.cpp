#include <gtest/gtest.h>

#include "Common/models/PersonInfoModel.h"

namespace {

nlohmann::json personInfoReply(nlohmann::json data)
{
    return { { "code", 0 }, { "msg", "ok" }, { "data", std::move(data) } };
}

} // namespace

// Which replies give a model at all: only a success that carries a dictionary.
TEST(PersonInfoModelTest, OnlyASuccessWithADictionaryGivesAModel)
{
    static const struct {
        const char* name;
        std::optional<nlohmann::json> reply;
        bool model;
    } cases[] = {
        { "no reply", std::nullopt, false },
        { "a refusal", nlohmann::json { { "code", 1 }, { "msg", "no" }, { "data", nlohmann::json::object() } }, false },
        { "data is a list", personInfoReply(nlohmann::json::array({ "a" })), false },
        { "data is null", personInfoReply(nullptr), false },
        { "an empty dictionary", personInfoReply(nlohmann::json::object()), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PersonInfoModel::modelWithReply(c.reply).has_value(), c.model);
    }
}

// Every field from its own key; the area lists keep texts and numbers in order and drop the rest,
// and a missing or null text stays absent rather than empty.
TEST(PersonInfoModelTest, ReadsEachFieldFromItsKey)
{
    const auto person = PersonInfoModel::modelWithReply(personInfoReply({ { "staffName", "王建国" },
        { "qhAccount", "demo_promoter" }, { "phone", nullptr }, { "cooperationName", "栖槐站" },
        { "cooperationCode", "QH0001" }, { "deliveryAreas", { "东村", 12, nullptr, { { "x", 1 } }, "西村" } },
        { "promotionAreas", "not a list" } }));
    ASSERT_TRUE(person);
    EXPECT_EQ(person->staffName(), std::optional<std::string>("王建国"));
    EXPECT_EQ(person->qhAccount(), std::optional<std::string>("demo_promoter"));
    EXPECT_EQ(person->phone(), std::nullopt);
    EXPECT_EQ(person->cooperationName(), std::optional<std::string>("栖槐站"));
    EXPECT_EQ(person->cooperationCode(), std::optional<std::string>("QH0001"));
    EXPECT_EQ(person->deliveryAreas(), (std::vector<std::string> { "东村", "12", "西村" }));
    EXPECT_TRUE(person->promotionAreas().empty());
}
