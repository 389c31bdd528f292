/*
 * Tests the gateway's call envelope for the customer and finance services. Every reply carries a
 * code and a data field holding JSON text; call decodes that text into a second object. Paged
 * methods report paging in one of two places: customers put a "page" block beside a "list" inside
 * data, while fee-line methods put "pageUtil" at the top level beside data. Settlement sheet ids
 * come from the seed, so tests first find a real sheet through getConfirmedFeeByMonth before
 * paging its lines. Errors are checked as a table of bad calls, each mapped to its ReplyCode.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/core/Envelope.h"
#include "backend/gateway/Gateway.h"

namespace backend::testing {
namespace {

using nlohmann::json;

class GatewayTest : public BackendFixture {
protected:
    // The envelope, and its `data` text decoded again.
    std::pair<json, json> call(const SignedIn& s, const std::string& service, const std::string& method,
        const std::string& param)
    {
        // On a failed request both parts are null. A data field that is not a string leaves inner
        // null.
        auto res = gatewayCall(s, service, method, param);
        if (!res)
            return { json(), json() };
        json envelope = parseJson(res->body);
        json inner;
        if (envelope.contains("data") && envelope["data"].is_string())
            inner = parseJson(envelope["data"].get<std::string>());
        return { envelope, inner };
    }

    std::string lastSettledMonthWithSheets(const SignedIn& s, json& sheets)
    {
        const auto now = server_->context().clock->nowMs();
        // Tries up to five steps back, each exactly 31 days, from the server's clock. It shifts by
        // eight hours before gmtime_r so the year-month is the China calendar month. Returns the
        // first month whose sheet list is not empty and fills sheets with it, or an empty string
        // if none of the five has any.
        for (int back = 1; back < 6; ++back) {
            const int64_t t = now - back * 31LL * 24 * 3600 * 1000;
            char month[32];
            const time_t secs = static_cast<time_t>(t / 1000 + 8 * 3600);
            std::tm tm {};
            gmtime_r(&secs, &tm);
            std::snprintf(month, sizeof month, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
            auto [envelope, inner] = call(s, kFinanceService, "getConfirmedFeeByMonth",
                std::string("[\"HB1306230017\",\"") + month + "\"]");
            if (envelope.value("code", -1) == 0 && !inner["data"].empty()) {
                sheets = inner["data"];
                return month;
            }
        }
        return {};
    }
};

TEST_F(GatewayTest, EveryMethodAnswersAJsonTextWithItsPayload)
{
    const auto s = signIn("demo_promoter");
    json sheets;
    const std::string month = lastSettledMonthWithSheets(s, sheets);
    ASSERT_FALSE(month.empty());
    // The sheet id feeds the "id,page" param of the sheet-lines method.
    const int64_t sheetId = sheets[0]["id"];
    struct Case {
        const char* name;
        const char* service;
        const char* method;
        std::string param;
        const char* pageBlock; // nullptr when the method does not page
        std::vector<const char*> itemKeys;
    };
    const Case cases[] = {
        { "customers", kCustomerService, "getMyCustomersByPage",
            R"({"qhAccount":"demo_promoter","page":{"curPage":"1","pageSize":"20"},"type":"ALL"})", "page",
            { "qhAccount", "createTime" } },
        { "sheet lines", kFinanceService, "getConfirmedFeeDetailBySettlementIdByPage", std::to_string(sheetId) + ",1",
            "pageUtil", { "billCode", "businessType", "money", "orderAmount" } },
        { "unsettled sums", kFinanceService, "getUnconfirmFeeSum", R"(["HB1306230017","CURRENTMONTH"])", nullptr,
            { "businessObject", "businessType", "sumMoney" } },
        { "settled month", kFinanceService, "getConfirmedFeeByMonth", R"(["HB1306230017",")" + month + "\"]", nullptr,
            { "id", "apMoney", "arMoney", "settlementOrgname", "applyTime", "createTime", "status", "feeVos" } },
        { "unsettled lines", kFinanceService, "getUnconfirmFeeDetailByTypeByPage",
            R"(["HB1306230017","CURRENTMONTH","1",1])", "pageUtil",
            { "billCode", "orderAmount", "money", "settlementOrgname", "id" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [envelope, inner] = call(s, c.service, c.method, c.param);
        ASSERT_EQ(envelope.value("code", -1), 0) << envelope.dump();
        ASSERT_TRUE(envelope["data"].is_string());
        ASSERT_TRUE(inner.is_object());
        const json& payload = inner["data"];
        // Only the customers method wraps its rows in payload["list"]; for the others, payload is
        // the row array itself.
        const json& list = c.pageBlock && std::string(c.pageBlock) == "page" ? payload["list"] : payload;
        ASSERT_TRUE(list.is_array());
        ASSERT_FALSE(list.empty());
        for (const char* key : c.itemKeys)
            EXPECT_TRUE(list[0].contains(key)) << key;
        // Settled-month rows carry a nested feeVos array, whose first entry must hold every
        // fee-line key.
        if (std::string(c.method) == "getConfirmedFeeByMonth") {
            ASSERT_TRUE(list[0]["feeVos"].is_array());
            ASSERT_FALSE(list[0]["feeVos"].empty());
            for (const char* key : { "arapType", "billCount", "businessType", "feeType", "money", "settlementId" })
                EXPECT_TRUE(list[0]["feeVos"][0].contains(key)) << key;
        }
        if (c.pageBlock) {
            // The page counts must cover at least the rows returned on page 1.
            const json& page = std::string(c.pageBlock) == "page" ? payload["page"] : inner["pageUtil"];
            ASSERT_TRUE(page.is_object());
            EXPECT_GE(page["totalPage"].get<int>(), 1);
            EXPECT_GE(page["totalRow"].get<int>(), static_cast<int>(list.size()));
        }
    }
}

TEST_F(GatewayTest, SecondPageDiffersFromTheFirst)
{
    const auto s = signIn("demo_promoter");
    const auto page = [&](int n) {
        return call(s, kCustomerService, "getMyCustomersByPage",
            R"({"qhAccount":"demo_promoter","page":{"curPage":")" + std::to_string(n)
                + R"(","pageSize":"20"},"type":"ALL"})")
            .second["data"];
    };
    // With pages of 20 and 57 customers, page 1 is full. Both pages report the same totals.
    const json first = page(1), second = page(2);
    ASSERT_EQ(first["list"].size(), 20u);
    ASSERT_FALSE(second["list"].empty());
    EXPECT_NE(first["list"][0], second["list"][0]);
    EXPECT_EQ(first["page"]["totalPage"], second["page"]["totalPage"]);
    EXPECT_EQ(first["page"]["totalRow"].get<int>(), 57);
    // Newest first across the pages.
    EXPECT_GE(first["list"][19]["createTime"].get<int64_t>(), second["list"][0]["createTime"].get<int64_t>());
    // Week and month are subsets of all.
    const auto count = [&](const char* type) {
        return call(s, kCustomerService, "getMyCustomersByPage",
            std::string(R"({"qhAccount":"demo_promoter","page":{"curPage":"1","pageSize":"20"},"type":")") + type
                + "\"}")
            .second["data"]["page"]["totalRow"]
            .get<int>();
    };
    const json counts = parseJson(formCall("getCustomerInfo", s)->body)["data"];
    EXPECT_EQ(count("WEEK"), counts["numOfWeek"].get<int>());
    EXPECT_EQ(count("MONTH"), counts["numOfMonth"].get<int>());

    // The fee lists page through `pageUtil`: this month's lines of one fee type, and the lines of
    // a settlement sheet long enough for two pages.
    std::string sheetId;
    // The counter covers twelve months, and values above 12 roll into the next year, so 13 becomes
    // the next year's month 01. The outer loop stops once a sheet with at least two pages of lines
    // is found. The inner loop keeps going, so the last such sheet in that month wins.
    for (int month = 4; month <= 15 && sheetId.empty(); ++month) {
        char when[32];
        std::snprintf(when, sizeof when, "%d-%02d", month <= 12 ? 2015 : 2016, month <= 12 ? month : month - 12);
        const json sheets
            = call(s, kFinanceService, "getConfirmedFeeByMonth", std::string(R"(["HB1306230017",")") + when + R"("])")
                  .second;
        for (const auto& sheet : sheets["data"]) {
            const std::string id = std::to_string(sheet["id"].get<int64_t>());
            if (call(s, kFinanceService, "getConfirmedFeeDetailBySettlementIdByPage", id + ",1")
                    .second["pageUtil"]["totalPage"]
                >= 2)
                sheetId = id;
        }
    }
    ASSERT_FALSE(sheetId.empty());
    struct Paged {
        const char* name;
        const char* method;
        std::string firstPage, secondPage;
    };
    const Paged paged[] = {
        { "unsettled lines", "getUnconfirmFeeDetailByTypeByPage", R"(["HB1306230017","CURRENTMONTH","1",1])",
            R"(["HB1306230017","CURRENTMONTH","1",2])" },
        { "sheet lines", "getConfirmedFeeDetailBySettlementIdByPage", sheetId + ",1", sheetId + ",2" },
    };
    for (const auto& c : paged) {
        SCOPED_TRACE(c.name);
        const json one = call(s, kFinanceService, c.method, c.firstPage).second;
        const json two = call(s, kFinanceService, c.method, c.secondPage).second;
        ASSERT_FALSE(one["data"].empty());
        ASSERT_FALSE(two["data"].empty());
        // Page 2 must start with a different bill code than page 1, while totalRow stays the same
        // across both pages.
        EXPECT_NE(one["data"][0]["billCode"], two["data"][0]["billCode"]);
        EXPECT_GE(one["pageUtil"]["totalPage"].get<int>(), 2);
        EXPECT_EQ(one["pageUtil"]["totalRow"], two["pageUtil"]["totalRow"]);
    }
}

TEST_F(GatewayTest, UnsettledSumsAddUpToTheMonthFigure)
{
    const auto s = signIn("demo_promoter");
    const json sums
        = call(s, kFinanceService, "getUnconfirmFeeSum", R"(["HB1306230017","CURRENTMONTH"])").second["data"];
    double total = 0;
    for (const auto& item : sums)
        total += item["sumMoney"].get<double>();
    const double month = parseJson(formCall("getFee", s)->body)["data"]["currentMonthFee"].get<double>();
    EXPECT_NEAR(total, month, 0.005);
}

TEST_F(GatewayTest, BadGatewayCallsGetAnErrorEnvelope)
{
    const auto s = signIn("demo_promoter");
    struct Case {
        const char* name;
        const char* service;
        const char* method;
        std::string param;
        std::string appId;
        ReplyCode code;
    };
    // Every case but the last sends appId "4416"; the "wrong appId" case sends another value and
    // expects InvalidParameter. A station given as "(null)" is refused as not permitted, the same
    // as another account's station.
    const Case cases[] = {
        { "param not JSON", kCustomerService, "getMyCustomersByPage", "{qhAccount:", "4416",
            ReplyCode::InvalidParameter },
        { "param an array", kCustomerService, "getMyCustomersByPage", "[1,2]", "4416", ReplyCode::InvalidParameter },
        { "unknown type", kCustomerService, "getMyCustomersByPage",
            R"({"qhAccount":"demo_promoter","page":{"curPage":"1","pageSize":"20"},"type":"YEAR"})", "4416",
            ReplyCode::InvalidParameter },
        { "someone else's account", kCustomerService, "getMyCustomersByPage",
            R"({"qhAccount":"李春花","page":{"curPage":"1","pageSize":"20"},"type":"ALL"})", "4416",
            ReplyCode::AccountMismatch },
        { "pair not numbers", kFinanceService, "getConfirmedFeeDetailBySettlementIdByPage", "a,b", "4416",
            ReplyCode::InvalidParameter },
        { "unknown sheet", kFinanceService, "getConfirmedFeeDetailBySettlementIdByPage", "999999,1", "4416",
            ReplyCode::InvalidParameter },
        { "unescaped quote", kFinanceService, "getUnconfirmFeeSum", R"(["HB"13","CURRENTMONTH"])", "4416",
            ReplyCode::InvalidParameter },
        { "missing station", kFinanceService, "getUnconfirmFeeSum", R"x(["(null)","CURRENTMONTH"])x", "4416",
            ReplyCode::NotPermitted },
        { "another station", kFinanceService, "getConfirmedFeeByMonth", R"(["SD3713210042","2016-01"])", "4416",
            ReplyCode::NotPermitted },
        { "bad month", kFinanceService, "getConfirmedFeeByMonth", R"(["HB1306230017","2016-13"])", "4416",
            ReplyCode::InvalidParameter },
        { "unknown fee type", kFinanceService, "getUnconfirmFeeDetailByTypeByPage",
            R"(["HB1306230017","CURRENTMONTH","7",1])", "4416", ReplyCode::InvalidParameter },
        { "unknown method", kFinanceService, "dropTables", "[]", "4416", ReplyCode::UnknownCall },
        { "wrong appId", kFinanceService, "getUnconfirmFeeSum", R"(["HB1306230017","CURRENTMONTH"])", "8167",
            ReplyCode::InvalidParameter },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = gatewayCall(s, c.service, c.method, c.param, c.appId);
        ASSERT_TRUE(res);
        const json reply = parseJson(res->body);
        // The code defaults to 0 when absent, so a reply without a code fails. Every error must
        // also carry a non-empty msg.
        EXPECT_EQ(reply.value("code", 0), static_cast<int>(c.code)) << res->body;
        EXPECT_FALSE(reply.value("msg", "").empty());
    }
    // Without a ticket the gateway answers nothing but the refusal.
    SignedIn nobody { "x", "demo_promoter", "", 0 };
    EXPECT_EQ(parseJson(gatewayCall(nobody, kFinanceService, "getUnconfirmFeeSum", "[]")->body)["code"],
        static_cast<int>(ReplyCode::NotSignedIn));
}

} // namespace
} // namespace backend::testing
