/*
 * Defines the promoter's profile, earnings, link and bar-code form calls and registers them in the
 * call table. Every handler except `validateRole` dereferences `c.promoter`, which relies on the
 * promoter being loaded by `DeliveryService::handle` for entries that keep the default
 * `Needs::Promoter`. Money comes from the commission store in fen and is turned into yuan with
 * `yuan` for the reply.
 */
#include "backend/delivery/PromoterCalls.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/Money.h"
#include "backend/pages/BarCode.h"

namespace backend {
namespace {

HttpReply homeInfo(FormCall& c, BackendContext& ctx)
{
    const Promoter& p = *c.promoter;
    // The home page shows the current month's sales and fee from the same summary that `getFee`
    // uses, so the two screens agree.
    auto fee = ctx.commission->summary(p.accountId, c.nowMs);
    if (!fee.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok({ { "staffName", p.staffName }, { "cooperationName", p.cooperationName },
        { "cooperationCode", p.cooperationCode }, { "tgId", p.tgId },
        { "currentMonthSaleSum", yuan(fee.value().currentMonthSaleFen) },
        { "currentMonthFee", yuan(fee.value().currentMonthFen) } });
}

HttpReply personInfo(FormCall& c, BackendContext&)
{
    const Promoter& p = *c.promoter;
    nlohmann::json data = { { "staffName", p.staffName }, { "qhAccount", c.account.pin }, { "phone", p.phone },
        { "cooperationName", p.cooperationName }, { "cooperationCode", p.cooperationCode }, { "tgId", p.tgId },
        { "promotionAreas", p.promotionAreas }, { "deliveryAreas", p.deliveryAreas } };
    // The key is always present; it is null when the promoter has no bank account on file.
    data["bankAccount"] = p.bankAccount ? nlohmann::json(*p.bankAccount) : nlohmann::json(nullptr);
    return Envelope::ok(std::move(data));
}

HttpReply contractInfo(FormCall& c, BackendContext& ctx)
{
    auto contracts = ctx.promoters->contracts(c.promoter->accountId);
    if (!contracts.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(contracts.value());
}

HttpReply promotion(FormCall& c, BackendContext& ctx)
{
    // Both links are built from the public base and the promoter's `tgId`. They land on the "/m/"
    // and "/pc/" addresses served without a ticket.
    const std::string base = ctx.publicBase();
    return Envelope::ok(
        { { "phoneLink", base + "/m/tg/" + c.promoter->tgId }, { "pcLink", base + "/pc/tg/" + c.promoter->tgId } });
}

HttpReply customerInfo(FormCall& c, BackendContext& ctx)
{
    // Customer counts for the week, the month and all time, each reckoned at the call's `nowMs`.
    auto counts = ctx.promoters->customerCounts(c.promoter->accountId, c.nowMs);
    if (!counts.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok({ { "numOfWeek", counts.value().week }, { "numOfMonth", counts.value().month },
        { "numOfAll", counts.value().all } });
}

HttpReply fee(FormCall& c, BackendContext& ctx)
{
    auto fee = ctx.commission->summary(c.promoter->accountId, c.nowMs);
    if (!fee.hasValue())
        return CallReplies::storeFailed();
    nlohmann::json data = { { "yesterdayFee", yuan(fee.value().yesterdayFen) },
        { "currentMonthFee", yuan(fee.value().currentMonthFen) },
        { "currentMonthConfirmedFee", yuan(fee.value().currentMonthConfirmedFen) } };
    // Same rule as in `personInfo`: the key is null rather than absent when there is no bank
    // account.
    data["bankAccount"] = c.promoter->bankAccount ? nlohmann::json(*c.promoter->bankAccount) : nlohmann::json(nullptr);
    return Envelope::ok(std::move(data));
}

// Any signed-in account may ask; the answer says whether it is a promoter. A refusal still
// answers code 0 with the flag false and a message, which the login screen shows.
HttpReply validateRole(FormCall& c, BackendContext&)
{
    // This handler is registered with `Needs::Account`, so no promoter record is loaded. The
    // answer comes from the account's roles alone.
    const bool promoter = c.account.hasRole(kPromoterRole);
    nlohmann::json data
        = { { "isCountrySpreaderRole", promoter }, { "currentServerTime", c.nowMs }, { "qhAccount", c.account.pin } };
    if (promoter)
        return Envelope::ok(std::move(data));
    return Envelope::ok(std::move(data), "该账号不是乡村推广员，无法登录禾岭通");
}

HttpReply exchequerStatus(FormCall& c, BackendContext&)
{
    // The opened flag sits under its own "data" key inside the envelope's data.
    return Envelope::ok({ { "data", c.promoter->walletOpened } });
}

HttpReply barCodeForm(FormCall& c, BackendContext& ctx)
{
    const auto code = c.param("cooperationCode");
    if (!code || code->empty())
        return CallReplies::missing("cooperationCode");
    // Encoding the image checks that the code can be drawn; an unencodable code is refused. The
    // same bytes are returned as base64 alongside a URL to the ticketless image route, with the
    // code percent-encoded.
    auto png = BarCode::png(*code);
    if (!png)
        return CallReplies::invalid("cooperationCode");
    return Envelope::ok({ { "cooperationCode", *code },
        { "barCodeUrl",
            ctx.publicBase() + "/download/drawBarCode?cooperationCode=" + FormDecoding::percentEncode(*code) },
        { "imageBase64", FormDecoding::base64Encode(*png) } });
}

} // namespace

void PromoterCalls::addTo(CallTable& table, const std::shared_ptr<BackendContext>& context)
{
    // Turns a plain function into a handler that captures the shared context by value. The context
    // therefore lives as long as the table entry does.
    const auto bind = [&](HttpReply (*fn)(FormCall&, BackendContext&)) {
        return [context, fn](FormCall& call) { return fn(call, *context); };
    };
    table["index"] = { bind(homeInfo) };
    table["getPersonInfo"] = { bind(personInfo) };
    table["getContractInfo"] = { bind(contractInfo) };
    table["getPromotion"] = { bind(promotion) };
    table["getCustomerInfo"] = { bind(customerInfo) };
    table["getFee"] = { bind(fee) };
    // This is the only entry that asks for `Needs::Account`; all the others keep the promoter
    // default.
    table["validatePztAccountRole"] = { bind(validateRole), CallSpec::Needs::Account };
    table["syncExchequerStatus"] = { bind(exchequerStatus) };
    table["drawBarCode"] = { bind(barCodeForm) };
}

} // namespace backend
