#include "backend/gateway/Gateway.h"

#include "backend/core/FormDecoding.h"
#include "backend/gateway/GatewayMethods.h"
#include "backend/core/ServiceHost.h"

namespace backend {

Gateway::Gateway(std::shared_ptr<BackendContext> context) : context_(std::move(context))
{
    GatewayMethods::addTo(methods_, context_);
}

std::vector<std::string> Gateway::methods() const
{
    std::vector<std::string> names;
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
    if (!contentType.empty() && contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return Envelope::error(ReplyCode::UnsupportedContent, "不支持的请求格式", 415);
    auto parsed = FormDecoding::parseForm(call.body());
    if (!parsed.form) {
        call.note = "form: " + parsed.error.detail;
        return Envelope::error(ReplyCode::MalformedRequest, "请求格式错误：" + parsed.error.detail, 400);
    }
    const auto& f = parsed.form->fields;
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [k, v] : f)
        fields[k] = v;
    call.decoded = fields;
    const auto get = [&](const char* key) -> std::optional<std::string> {
        const auto it = f.find(key);
        if (it == f.end())
            return std::nullopt;
        return it->second;
    };

    const auto outcome = context_->guard->check(call, TicketGuard::WsKey::Required);
    if (outcome.refusal)
        return *outcome.refusal;
    for (const char* key : {"appId", "service", "method", "alias", "param"})
        if (!get(key))
            return Envelope::error(ReplyCode::MissingParameter, std::string("缺少参数：") + key);
    if (*get("appId") != kGatewayAppId)
        return Envelope::error(ReplyCode::InvalidParameter, "appId 无效");
    if (*get("alias") != kGatewayAlias)
        return Envelope::error(ReplyCode::InvalidParameter, "alias 无效");
    const auto method = methods_.find(*get("service") + "#" + *get("method"));
    if (method == methods_.end())
        return Envelope::error(ReplyCode::UnknownCall, "服务或方法不存在");

    const Account& account = *outcome.account;
    if (!account.hasRole(kPromoterRole))
        return Envelope::error(ReplyCode::NotPermitted, "您不是乡村推广员，无权使用此功能");
    auto promoter = context_->promoters->findByAccount(account.id);
    if (!promoter.hasValue())
        return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
    if (!promoter.value())
        return Envelope::error(ReplyCode::NotPermitted, "推广员资料不存在，请联系客服");
    const std::string param = *get("param");
    return method->second({account, *promoter.value(), param, context_->clock->nowMs()});
}

}  // namespace backend
