/*
 * Checks the commission figures the finance gateway serves for the demo accounts, each time
 * against a seed rebuilt at a frozen server time. Every test calls seedAt first, so the reset
 * builds its data against the instant just set. It then signs in and reads three sources: the
 * settled sheets of a month (settledIn), unsettled sums and lines (inner), and the form-based
 * getFee figures. The tests compare these sources with each other. Gateway replies are an envelope
 * whose data field is itself JSON text, so inner parses twice.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/core/ChinaTime.h"
#include "backend/gateway/Gateway.h"

#include <cmath>
#include <optional>
#include <set>

namespace backend::testing {
namespace {

using nlohmann::json;

// The commission screens' demo data, seeded again at a chosen server time: what the overview,
// the month screens and the settled history promise to show for the demo accounts.
class CommissionDemoTest : public BackendFixture {
protected:
    // The clock is set before the reset so the seed is dated from the new instant. Freezing it
    // keeps nowMs fixed for the rest of the test, so client-side month arithmetic such as
    // monthBack agrees with the server.
    void seedAt(int64_t nowMs)
    {
        ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", nowMs }, { "frozen", true } }).value("ok", false));
        ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
    }

    // If the HTTP call fails, this returns an empty json, and indexing ["data"] on it gives null
    // with size zero. A nonzero envelope code records a failure, but the data is still parsed,
    // defaulting to an empty object.
    json inner(const SignedIn& s, const std::string& method, const std::string& param)
    {
        const auto res = gatewayCall(s, kFinanceService, method, param);
        if (!res)
            return json();
        const json envelope = parseJson(res->body);
        EXPECT_EQ(envelope.value("code", -1), 0) << method << " " << param << " " << envelope.dump();
        return parseJson(envelope.value("data", std::string("{}")));
    }

    json settledIn(const SignedIn& s, const std::string& station, const std::string& month)
    {
        // The param is a JSON array text built by concatenation, so station and month must not
        // contain a quote. The sheet list sits in a second "data" field inside the decoded
        // payload.
        return inner(s, "getConfirmedFeeByMonth", "[\"" + station + "\",\"" + month + "\"]")["data"];
    }

    // getFee goes through the form endpoint, not the gateway, so its reply is parsed only once.
    json fee(const SignedIn& s) { return parseJson(formCall("getFee", s)->body)["data"]; }

    // Counts back whole calendar months in China time from the first of the month, which avoids
    // month-end overflow. In the tests below, back runs past January, so month - back reaches zero
    // or below when handed to midnightOf.
    static std::string monthBack(int64_t nowMs, int back)
    {
        const auto date = ChinaTime::civilDate(nowMs);
        return ChinaTime::monthText(ChinaTime::midnightOf(date.year, date.month - back, 1));
    }
};

// 2016-03-15 12:00 China time: the March settlement (of February) has happened.
constexpr int64_t kMidMarch2016 = 1458014400000;
// 2016-03-02 12:00: February's lines are not settled yet.
constexpr int64_t kSecondOfMarch2016 = 1456891200000;

// Each case reseeds at its own instant. Net is the sum of apMoney minus arMoney over the current
// month's sheets. In the case before the settlement day there are no sheets, so net stays 0 and
// currentMonthConfirmedFee must be within 0.005 of 0.
TEST_F(CommissionDemoTest, TheNewestCardAddsUpToTheOverviewsSettledFigure)
{
    const struct {
        const char* name;
        int64_t nowMs;
        size_t newestSheets;
    } cases[] = {
        { "after the settlement day", kMidMarch2016, 2 },
        { "before the settlement day", kSecondOfMarch2016, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedAt(c.nowMs);
        const auto demo = signIn("demo_promoter");
        const json sheets = settledIn(demo, "HB1306230017", "2016-03");
        ASSERT_EQ(sheets.size(), c.newestSheets);
        double net = 0;
        for (const auto& sheet : sheets) {
            net += sheet["apMoney"].get<double>() - sheet["arMoney"].get<double>();
            // Settled on the 3rd of the month asked for, China time.
            EXPECT_EQ(ChinaTime::civilDate(sheet["createTime"].get<int64_t>()).day, 3);
            EXPECT_EQ(ChinaTime::monthText(sheet["createTime"].get<int64_t>()), "2016-03");
        }
        EXPECT_NEAR(fee(demo)["currentMonthConfirmedFee"].get<double>(), net, 0.005);
    }
}

// The current-month unsettled sums must span exactly five business types. Type 1's lines fill two
// pages, the first holding 10 rows.
TEST_F(CommissionDemoTest, TheDemoPromoterShowsEveryStateOfTheCommissionScreens)
{
    seedAt(kMidMarch2016);
    const auto demo = signIn("demo_promoter");
    const std::string station = "HB1306230017";

    std::set<int> types;
    const json sums = inner(demo, "getUnconfirmFeeSum", "[\"" + station + "\",\"CURRENTMONTH\"]");
    for (const auto& sum : sums["data"])
        types.insert(sum["businessType"].get<int>());
    EXPECT_EQ(types, (std::set<int> { 1, 2, 6, 11, 12 }));
    const json firstType
        = inner(demo, "getUnconfirmFeeDetailByTypeByPage", "[\"" + station + "\",\"CURRENTMONTH\",\"1\",1]");
    EXPECT_EQ(firstType["pageUtil"]["totalPage"], 2);
    EXPECT_EQ(firstType["data"].size(), 10u);

    // Every settlement month from this one back to April 2015 has sheets, and none before.
    std::set<int> states;
    size_t months = 0;
    // The loop has no bound of its own; it ends at the first month before the first history month.
    // The string comparison holds because monthText gives zero-padded year-month text, whose
    // lexical order is time order. Twelve months, from the current one back, must each have
    // sheets.
    for (int back = 0;; ++back) {
        const std::string month = monthBack(kMidMarch2016, back);
        const json sheets = settledIn(demo, station, month);
        if (month < "2015-04") {
            EXPECT_TRUE(sheets.empty()) << month;
            break;
        }
        ++months;
        EXPECT_FALSE(sheets.empty()) << month;
        for (const auto& sheet : sheets)
            states.insert(sheet["status"].get<int>() > 30 ? 1 : 0);
    }
    EXPECT_EQ(months, 12u);
    EXPECT_EQ(states, (std::set<int> { 0, 1 })) << "sheets paid out and sheets waiting";

    const json april = settledIn(demo, station, "2015-04");
    // The oldest month holds two sheets. Asking for page 3 of the first sheet's lines returns 5 of
    // 25 rows, which fits pages of 10, 10 and 5.
    ASSERT_EQ(april.size(), 2u);
    const json lines = inner(demo, "getConfirmedFeeDetailBySettlementIdByPage",
        std::to_string(april[0]["id"].get<int64_t>()) + ",3");
    EXPECT_EQ(lines["pageUtil"]["totalRow"], 25);
    EXPECT_EQ(lines["data"].size(), 5u);
}

// The second demo account has no bank account and no type-6 unsettled sum, yet still has some
// unsettled types. It has settled sheets in the current month and the seven before, and none eight
// months back.
TEST_F(CommissionDemoTest, LiChunhuaHasNoCardAnEmptyFeeTypeAndEightSettledMonths)
{
    seedAt(kMidMarch2016);
    const auto li = signIn("li_chunhua");
    const std::string station = "SD3713210042";
    EXPECT_TRUE(fee(li)["bankAccount"].is_null());
    std::set<int> types;
    const json sums = inner(li, "getUnconfirmFeeSum", "[\"" + station + "\",\"CURRENTMONTH\"]");
    for (const auto& sum : sums["data"])
        types.insert(sum["businessType"].get<int>());
    EXPECT_EQ(types.count(6), 0u);
    EXPECT_FALSE(types.empty());
    for (int back = 0; back < 8; ++back)
        EXPECT_FALSE(settledIn(li, station, monthBack(kMidMarch2016, back)).empty()) << back;
    EXPECT_TRUE(settledIn(li, station, monthBack(kMidMarch2016, 8)).empty());
}

// A person and a test that start the demo on the same day see the same figures, whenever in the
// day the seed ran: only the instants move with the clock, never the amounts.
TEST_F(CommissionDemoTest, EverySeedOfADayShowsTheSameHomeFigures)
{
    // The seeds are offsets from noon within one China day. For example, 00:01 is noon minus 12
    // hours plus one minute, and 23:59 is noon plus 12 hours minus one minute.
    static const struct {
        const char* name;
        int64_t nowMs;
    } seeds[] = {
        { "00:01", kMidMarch2016 - 12 * 3600 * 1000 + 60 * 1000 },
        { "09:00", kMidMarch2016 - 3 * 3600 * 1000 },
        { "12:00", kMidMarch2016 },
        { "12:00 and a second", kMidMarch2016 + 1000 },
        { "23:59", kMidMarch2016 + 12 * 3600 * 1000 - 60 * 1000 },
    };
    std::optional<json> first;
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        seedAt(seed.nowMs);
        const auto demo = signIn("demo_promoter");
        const json home = parseJson(formCall("index", demo)->body)["data"];
        const json figures = { { "sales", home["currentMonthSaleSum"] }, { "fee", home["currentMonthFee"] },
            { "getFee", fee(demo) }, { "customers", parseJson(formCall("getCustomerInfo", demo)->body)["data"] } };
        // A null fee would make every seed compare equal trivially, so its presence is asserted
        // before the comparison.
        ASSERT_FALSE(figures["fee"].is_null()) << home.dump();
        // The first seed's figures become the reference, and each later seed must equal them as a
        // whole JSON object.
        if (!first)
            first = figures;
        EXPECT_EQ(figures, *first);
    }
}

} // namespace
} // namespace backend::testing
