#include "tests/backend/BackendFixture.h"

#include "backend/core/BackendContext.h"
#include "backend/core/ServerClock.h"
#include "backend/gateway/Gateway.h"

#include <ctime>
#include <set>

namespace backend::testing {
namespace {

using nlohmann::json;

class DemoDataTest : public BackendFixture {
protected:
    json data(const char* call, const SignedIn& s, Fields own = {})
    {
        const json reply = parseJson(formCall(call, s, std::move(own))->body);
        EXPECT_EQ(reply.value("code", -1), 0) << call;
        return reply.value("data", json());
    }

    json settledMonth(const SignedIn& s, const std::string& station, const std::string& month)
    {
        const auto res
            = gatewayCall(s, kFinanceService, "getConfirmedFeeByMonth", "[\"" + station + "\",\"" + month + "\"]");
        const json envelope = parseJson(res->body);
        EXPECT_EQ(envelope.value("code", -1), 0) << month;
        return parseJson(envelope.value("data", "{}")).value("data", json::array());
    }

    // "yyyy-MM-dd HH:mm" in China time, as milliseconds since 1970.
    static int64_t chinaMinuteToMs(const std::string& text)
    {
        std::tm tm {};
        if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min)
            != 5)
            return 0;
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        return (static_cast<int64_t>(timegm(&tm)) - 8 * 3600) * 1000;
    }
};

// The seed holds every state the screens have a way of showing, so that a session with the demo
// accounts reaches each of them.
TEST_F(DemoDataTest, SeedCoversEveryStateTheScreensShow)
{
    const auto demo = signIn("demo_promoter");
    const auto li = signIn("li_chunhua");
    const auto zhao = signIn("zhao_promoter");

    // Promoters of their own stations, with and without a bound bank card.
    std::set<std::string> stations, tgIds;
    for (const auto* s : { &demo, &li, &zhao }) {
        const json person = data("getPersonInfo", *s);
        stations.insert(person.value("cooperationCode", ""));
        tgIds.insert(person.value("tgId", ""));
        EXPECT_FALSE(person["promotionAreas"].empty());
        EXPECT_FALSE(person.value("phone", "").empty());
    }
    EXPECT_EQ(stations.size(), 3u);
    EXPECT_EQ(tgIds.size(), 3u);
    EXPECT_TRUE(data("getFee", demo)["bankAccount"].is_string());
    EXPECT_TRUE(data("getFee", li)["bankAccount"].is_null());

    // Contracts in all five audit states, one not numbered yet; none for a promoter without one.
    std::set<int> states;
    bool unnumbered = false;
    for (const auto& c : data("getContractInfo", demo)) {
        states.insert(c["auditStatus"].get<int>());
        unnumbered = unnumbered || c["contractNo"].is_null();
    }
    EXPECT_EQ(states, (std::set<int> { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(unnumbered);
    EXPECT_TRUE(data("getContractInfo", li).empty());

    // Settled months from the first month the history lists up to last month.
    const std::string station = data("index", demo)["cooperationCode"];
    EXPECT_FALSE(settledMonth(demo, station, "2015-04").empty());
    const int64_t nowMs = server_->context().clock->nowMs();
    const time_t lastMonth = static_cast<time_t>(nowMs / 1000 + 8 * 3600 - 31LL * 24 * 3600);
    std::tm tm {};
    gmtime_r(&lastMonth, &tm);
    char month[32];
    std::snprintf(month, sizeof month, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    const json sheets = settledMonth(demo, station, month);
    ASSERT_FALSE(sheets.empty()) << month;
    EXPECT_FALSE(sheets[0]["feeVos"].empty());

    // Hot goods of both kinds, a banner of several pictures, and an ad slot with nothing in it.
    const json hot = data("getNewHotGoods", demo);
    EXPECT_FALSE(hot["rexiao"].empty());
    EXPECT_FALSE(hot["cunmin"].empty());
    const json slots = data("getActivities", demo, { { "slotIds", "36,14" } });
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_GE(slots[0]["materials"].size(), 2u);
    EXPECT_TRUE(slots[1]["materials"].empty());

    // Notices older than the phone keeps (30 days) besides recent ones; withdrawn system messages.
    int old = 0, recent = 0;
    const json announcements = data("getNoticeList", demo, { { "noticeType", "1" }, { "lastRequestTime", "0" } });
    for (const auto& n : announcements["notices"]) {
        const int64_t age = nowMs - chinaMinuteToMs(n["publishTime"]);
        (age > 30LL * 24 * 3600 * 1000 ? old : recent) += 1;
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(recent, 0);
    std::set<int> systemKinds;
    const json system = data("getNoticeList", demo, { { "noticeType", "2" }, { "lastRequestTime", "0" } });
    for (const auto& n : system["notices"])
        systemKinds.insert(n["noticeType"].get<int>());
    EXPECT_EQ(systemKinds, (std::set<int> { 2, 12 }));

    // Delivery tasks to act on, with reasons to reject them.
    EXPECT_FALSE(data("getDeliveryTaskList", demo, { { "lastRequestTime", "0" } })["deliveries"].empty());
    EXPECT_GE(data("getRejectReason", demo).size(), 2u);
}

} // namespace
} // namespace backend::testing
