/*
 * Implements the five gateway methods and registers them in the gateway's map. Each method parses
 * its `param` text in its own shape: a JSON object, a JSON array, or "id,page". It then refuses
 * any account or station other than the caller's own, asks the promoter or commission store, and
 * wraps the result with reply(). The helpers share the error answers, the paging block and the
 * integer and array checks, so every method refuses bad input the same way.
 */
#include "backend/gateway/GatewayMethods.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/FormDecoding.h"
#include "backend/delivery/CommissionStore.h"

namespace backend {
namespace {

// Caps the page size of the customers page; a larger size is refused, not shortened.
constexpr int64_t kMaxCustomerPageSize = 100;

HttpReply badParam(const std::string& what)
{
    return Envelope::error(ReplyCode::InvalidParameter, "参数格式错误：" + what);
}

HttpReply notYours() { return Envelope::error(ReplyCode::NotPermitted, "无权查询该站点的数据"); }

HttpReply storeFailed() { return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500); }

nlohmann::json pageBlock(int64_t page, int64_t pageSize, int64_t totalRow)
{
    // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3 pages, and no rows give 0 pages
    // rather than 1.
    const int64_t totalPage = totalRow == 0 ? 0 : (totalRow + pageSize - 1) / pageSize;
    return { { "curPage", page }, { "pageSize", pageSize }, { "totalPage", totalPage }, { "totalRow", totalRow } };
}

// A positive integer given as a number or as decimal text.
std::optional<int64_t> positive(const nlohmann::json& v)
{
    // Accepts both 7 and "7"; refuses 0, negative numbers, other JSON kinds and any text that
    // parseInteger rejects.
    std::optional<int64_t> n;
    if (v.is_number_integer())
        n = v.get<int64_t>();
    else if (v.is_string())
        n = FormDecoding::parseInteger(v.get<std::string>());
    if (!n || *n <= 0)
        return std::nullopt;
    return n;
}

// A JSON array text of the expected length whose first `texts` elements are texts.
std::optional<nlohmann::json> arrayParam(const std::string& param, size_t length, size_t texts)
{
    // Parses without exceptions, so bad JSON comes back discarded and is refused like a wrong
    // shape.
    auto v = nlohmann::json::parse(param, nullptr, false);
    if (v.is_discarded() || !v.is_array() || v.size() != length)
        return std::nullopt;
    // Only the leading `texts` elements are checked here; the caller checks any later ones, as
    // unconfirmedDetailByPage does for its page number.
    for (size_t i = 0; i < texts; ++i)
        if (!v[i].is_string())
            return std::nullopt;
    return v;
}

bool currentPeriod(const std::string& period, int64_t nowMs, int64_t& begin, int64_t& end)
{
    if (period != "CURRENTMONTH")
        return false;
    begin = ChinaTime::startOfMonth(nowMs);
    // The end is one past now, so a range that leaves out its end still includes the current
    // millisecond.
    end = nowMs + 1;
    return true;
}

HttpReply customersByPage(const Gateway::MethodCall& m, BackendContext& ctx)
{
    const auto v = nlohmann::json::parse(m.param, nullptr, false);
    if (v.is_discarded() || !v.is_object())
        return badParam("param 不是 JSON 对象");
    if (!v.contains("qhAccount") || !v["qhAccount"].is_string())
        return badParam("缺少 qhAccount");
    // The qhAccount must match the signed-in account's pin, so a caller can't ask for another
    // account's customers.
    if (v["qhAccount"].get<std::string>() != m.account.pin)
        return Envelope::error(ReplyCode::AccountMismatch, "账号与登录信息不符，请重新登录");
    if (!v.contains("page") || !v["page"].is_object())
        return badParam("缺少 page");
    // value() with an empty JSON default turns a missing curPage or pageSize into null, which
    // positive() refuses.
    const auto page = positive(v["page"].value("curPage", nlohmann::json()));
    const auto pageSize = positive(v["page"].value("pageSize", nlohmann::json()));
    if (!page || !pageSize || *pageSize > kMaxCustomerPageSize)
        return badParam("page");
    const std::string type = v.value("type", "");
    int64_t since;
    // ALL starts at INT64_MIN, so no customer's time falls before it.
    if (type == "WEEK")
        since = ChinaTime::startOfWeek(m.nowMs);
    else if (type == "MONTH")
        since = ChinaTime::startOfMonth(m.nowMs);
    else if (type == "ALL")
        since = INT64_MIN;
    else
        return badParam("type");
    // Keeps page × pageSize within INT32_MAX; with a page size of 100, the highest page allowed is
    // 21474836.
    if (*page > INT32_MAX / *pageSize)
        return badParam("page");
    auto result = ctx.promoters->customers(m.promoter.accountId, since, *page, *pageSize);
    if (!result.hasValue())
        return storeFailed();
    return GatewayMethods::reply({ { "success", true },
        { "data",
            { { "page", pageBlock(*page, *pageSize, result.value().totalRow) }, { "list", result.value().list } } } });
}

HttpReply confirmedDetailByPage(const Gateway::MethodCall& m, BackendContext& ctx)
{
    // The param is "sheet id,page", for example "812,2": the text before the first comma is the
    // id, and the rest is the page.
    const auto comma = m.param.find(',');
    if (comma == std::string::npos)
        return badParam("应为 结算单号,页码");
    const auto id = FormDecoding::parseInteger(std::string_view(m.param).substr(0, comma));
    const auto page = FormDecoding::parseInteger(std::string_view(m.param).substr(comma + 1));
    // Applies the same bound as customersByPage, here against the store's fixed page size.
    if (!id || !page || *page <= 0 || *page > INT32_MAX / CommissionStore::kPageSize)
        return badParam("应为 结算单号,页码");
    // Looks up the sheet's station first, so a sheet of another station is refused before any of
    // its lines is read.
    auto station = ctx.commission->sheetStation(*id);
    if (!station.hasValue())
        return storeFailed();
    if (!station.value())
        return Envelope::error(ReplyCode::InvalidParameter, "结算单不存在");
    if (*station.value() != m.promoter.cooperationCode)
        return notYours();
    auto lines = ctx.commission->sheetLines(*id, *page);
    if (!lines.hasValue())
        return storeFailed();
    return GatewayMethods::reply({ { "success", true }, { "data", lines.value().rows },
        { "pageUtil", pageBlock(*page, CommissionStore::kPageSize, lines.value().totalRow) } });
}

HttpReply unconfirmedSum(const Gateway::MethodCall& m, BackendContext& ctx)
{
    const auto v = arrayParam(m.param, 2, 2);
    if (!v)
        return badParam("应为 [\"站点编码\",\"统计周期\"]");
    // The first element must be the caller's own station code.
    if ((*v)[0].get<std::string>() != m.promoter.cooperationCode)
        return notYours();
    int64_t begin, end;
    if (!currentPeriod((*v)[1].get<std::string>(), m.nowMs, begin, end))
        return Envelope::error(ReplyCode::InvalidParameter, "不支持的统计周期");
    auto sums = ctx.commission->unsettledSums(m.promoter.accountId, begin, end);
    if (!sums.hasValue())
        return storeFailed();
    return GatewayMethods::reply({ { "success", true }, { "data", sums.value() } });
}

HttpReply confirmedByMonth(const Gateway::MethodCall& m, BackendContext& ctx)
{
    const auto v = arrayParam(m.param, 2, 2);
    if (!v)
        return badParam("应为 [\"站点编码\",\"月份\"]");
    if ((*v)[0].get<std::string>() != m.promoter.cooperationCode)
        return notYours();
    int64_t begin, end;
    // The month comes as yyyy-MM text and is turned into the begin and end times passed to the
    // store.
    if (!ChinaTime::monthRange((*v)[1].get<std::string>(), begin, end))
        return Envelope::error(ReplyCode::InvalidParameter, "月份格式应为 yyyy-MM");
    // A month's card holds the sheets settled in it, so the newest card adds up to the
    // overview's "settled this month".
    auto sheets = ctx.commission->sheetsSettledBetween(m.promoter.cooperationCode, begin, end);
    if (!sheets.hasValue())
        return storeFailed();
    return GatewayMethods::reply({ { "success", true }, { "data", sheets.value() } });
}

HttpReply unconfirmedDetailByPage(const Gateway::MethodCall& m, BackendContext& ctx)
{
    const auto v = arrayParam(m.param, 4, 3);
    // Expects four elements: three texts and a page given as a JSON number, not as text.
    if (!v || !(*v)[3].is_number_integer())
        return badParam("应为 [\"站点编码\",\"统计周期\",\"费用类型\",页码]");
    if ((*v)[0].get<std::string>() != m.promoter.cooperationCode)
        return notYours();
    int64_t begin, end;
    if (!currentPeriod((*v)[1].get<std::string>(), m.nowMs, begin, end))
        return Envelope::error(ReplyCode::InvalidParameter, "不支持的统计周期");
    const auto type = FormDecoding::parseInteger((*v)[2].get<std::string>());
    // The fee type comes as decimal text; a type that feeTypeName has no name for is refused.
    if (!type || feeTypeName(static_cast<int>(*type)).empty())
        return Envelope::error(ReplyCode::InvalidParameter, "费用类型无效");
    const int64_t page = (*v)[3].get<int64_t>();
    if (page <= 0 || page > INT32_MAX / CommissionStore::kPageSize)
        return badParam("页码");
    auto lines = ctx.commission->unsettledLines(m.promoter.accountId, static_cast<int>(*type), begin, end, page);
    if (!lines.hasValue())
        return storeFailed();
    return GatewayMethods::reply({ { "success", true }, { "data", lines.value().rows },
        { "pageUtil", pageBlock(page, CommissionStore::kPageSize, lines.value().totalRow) } });
}

} // namespace

HttpReply GatewayMethods::reply(const nlohmann::json& inner) { return Envelope::ok(Envelope::dump(inner)); }

void GatewayMethods::addTo(std::map<std::string, Gateway::Method>& methods,
    const std::shared_ptr<BackendContext>& context)
{
    // Wraps each plain function in a Gateway::Method that holds its own copy of the context
    // pointer, so the methods keep the context alive for as long as the map holds them.
    const auto bind = [&](HttpReply (*fn)(const Gateway::MethodCall&, BackendContext&)) {
        return [context, fn](const Gateway::MethodCall& call) { return fn(call, *context); };
    };
    const std::string customer = kCustomerService, finance = kFinanceService;
    methods[customer + "#getMyCustomersByPage"] = bind(customersByPage);
    methods[finance + "#getConfirmedFeeDetailBySettlementIdByPage"] = bind(confirmedDetailByPage);
    methods[finance + "#getUnconfirmFeeSum"] = bind(unconfirmedSum);
    methods[finance + "#getConfirmedFeeByMonth"] = bind(confirmedByMonth);
    methods[finance + "#getUnconfirmFeeDetailByTypeByPage"] = bind(unconfirmedDetailByPage);
}

} // namespace backend
