/*
 * Receives each gateway form call and, after a fixed chain of checks, hands it to the method
 * registered under "service#method". The constructor fills the method map once through
 * GatewayMethods::addTo, and afterwards only methods() and handle read the map. handle refuses in
 * this order: body kind, form, ticket headers, the five required fields, appId, alias, method
 * name, promoter role and promoter record. The first failure answers, and the later checks don't
 * run.
 */
#include "backend/gateway/Gateway.h"

#include "backend/core/DecodedForm.h"
#include "backend/core/ServiceHost.h"
#include "backend/gateway/GatewayMethods.h"

namespace backend {

Gateway::Gateway(std::shared_ptr<BackendContext> context)
    : context_(std::move(context))
{
    GatewayMethods::addTo(methods_, context_);
}

std::vector<std::string> Gateway::methods() const
{
    std::vector<std::string> names;
    // Names come out in the map's sorted key order, not in the order they were added.
    for (const auto& [name, method] : methods_)
        names.push_back(name);
    return names;
}

void Gateway::install(ServiceHost& host)
{
    // The server stops its hosts before it destroys the services, so `this` outlives the route.
    host.post("/mvc/rpxHttpGWP", [this](ServiceCall& call) { return handle(call); });
}

HttpReply Gateway::handle(ServiceCall& call) const
{
    const std::string contentType = call.header("Content-Type");
    // A missing Content-Type is let through; otherwise the header must begin with the form type,
    // so "application/x-www-form-urlencoded; charset=UTF-8" also passes.
    if (!contentType.empty() && contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return Envelope::error(ReplyCode::UnsupportedContent, "不支持的请求格式", 415);
    const DecodedForm form = DecodedForm::decode(call, call.body(), DecodedForm::Refusal::Detailed);
    if (form.refusal)
        return *form.refusal;

    // The ticket is checked before any gateway field, so a call without a valid ticket is refused
    // whatever its fields hold.
    const auto outcome = context_->guard->check(call, TicketGuard::WsKey::Required);
    if (outcome.refusal)
        return *outcome.refusal;
    for (const char* key : { "appId", "service", "method", "alias", "param" })
        if (!form.field(key))
            return Envelope::error(ReplyCode::MissingParameter, std::string("缺少参数：") + key);
    if (form.text("appId") != kGatewayAppId)
        return Envelope::error(ReplyCode::InvalidParameter, "appId 无效");
    if (form.text("alias") != kGatewayAlias)
        return Envelope::error(ReplyCode::InvalidParameter, "alias 无效");
    // The key joins the two fields with '#'; for example, kFinanceService and "getUnconfirmFeeSum"
    // give the key under which addTo stored that method.
    const auto method = methods_.find(form.text("service") + "#" + form.text("method"));
    if (method == methods_.end())
        return Envelope::error(ReplyCode::UnknownCall, "服务或方法不存在");

    const Account& account = *outcome.account;
    if (!account.hasRole(kPromoterRole))
        return Envelope::error(ReplyCode::NotPermitted, "您不是乡村推广员，无权使用此功能");
    auto promoter = context_->promoters->findByAccount(account.id);
    // A failed lookup answers 500, while a lookup that succeeds but finds no promoter answers
    // NotPermitted.
    if (!promoter.hasValue())
        return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
    if (!promoter.value())
        return Envelope::error(ReplyCode::NotPermitted, "推广员资料不存在，请联系客服");
    const std::string param = form.text("param");
    return method->second({ account, *promoter.value(), param, context_->clock->nowMs() });
}

} // namespace backend
