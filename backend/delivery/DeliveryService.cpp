/*
 * Serves every "/pzt/<name>" request through one route that looks the name up in a call table
 * filled at construction by four call groups, then runs the shared checks in a fixed order before
 * the handler. The order is: unknown name, POST content type, form decoding, ticket guard, the
 * twice-escaped `qhAccount` against the signed-in pin, and, for calls that need a promoter, the
 * role and the promoter record. The handler then gets a `FormCall` with the fields, the account,
 * the promoter where one was loaded, and the clock's time for the call.
 */
#include "backend/delivery/DeliveryService.h"

#include "backend/core/DecodedForm.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"
#include "backend/delivery/CatalogueCalls.h"
#include "backend/delivery/NoticeService.h"
#include "backend/delivery/PromoterCalls.h"
#include "backend/delivery/TaskCalls.h"

#include <httplib.h>

namespace backend {
namespace {

// An empty type counts as a form. The prefix match with `rfind(..., 0)` also admits suffixed
// values such as "application/x-www-form-urlencoded; charset=UTF-8".
bool isFormContent(const std::string& contentType)
{
    return contentType.empty() || contentType.rfind("application/x-www-form-urlencoded", 0) == 0
        || contentType.rfind("text/plain", 0) == 0;
}

} // namespace

DeliveryService::DeliveryService(std::shared_ptr<BackendContext> context)
    : context_(std::move(context))
{
    PromoterCalls::addTo(calls_, context_);
    TaskCalls::addTo(calls_, context_);
    CatalogueCalls::addTo(calls_, context_);
    NoticeService::addTo(calls_, context_);
}

void DeliveryService::install(ServiceHost& host)
{
    // The server stops its hosts before it destroys the services, so `this` outlives the route.
    host.any(R"(/pzt/([A-Za-z]+))", [this](ServiceCall& call) { return handle(call, call.request.matches[1].str()); });
}

HttpReply DeliveryService::handle(ServiceCall& call, const std::string& name) const
{
    // The name is checked first, so an unknown call is answered 404 before its form or ticket is
    // looked at.
    const auto spec = calls_.find(name);
    if (spec == calls_.end())
        return Envelope::error(ReplyCode::UnknownCall, "接口不存在", 404);

    const bool isPost = call.method() == "POST";
    if (isPost && !isFormContent(call.header("Content-Type")))
        return Envelope::error(ReplyCode::UnsupportedContent, "不支持的请求格式", 415);
    // A GET carries its form in the query string.
    const std::string rawForm = isPost ? call.body() : call.rawQuery();
    DecodedForm parsed = DecodedForm::decode(call, rawForm, DecodedForm::Refusal::Detailed);
    if (parsed.refusal)
        return *parsed.refusal;

    // The application's URL session always sends wsKey with its POSTs; the notice poll is a GET
    // of its own without it.
    const auto outcome
        = context_->guard->check(call, isPost ? TicketGuard::WsKey::Required : TicketGuard::WsKey::Optional);
    if (outcome.refusal)
        return *outcome.refusal;

    // `promoter` starts empty and is only filled further down for calls that need one. `nowMs` is
    // read once, so the whole call sees one time.
    FormCall form { call, std::move(parsed.fields), *outcome.account, std::nullopt, context_->clock->nowMs() };
    const auto qhAccount = form.param("qhAccount");
    if (!qhAccount || qhAccount->empty())
        return CallReplies::missing("qhAccount");
    // The form layer has undone one escape; the pin itself was escaped before that.
    const auto pin = FormDecoding::percentDecode(*qhAccount, FormDecoding::PlusAsSpace::No);
    // `PlusAsSpace::No` keeps a literal '+' in the pin. For example, "%2540" on the wire reaches
    // here as "%40" and decodes to "@".
    if (!pin || !FormDecoding::isValidUtf8(*pin))
        return CallReplies::invalid("qhAccount");
    // The decoded pin is recorded on the call before the comparison, so it is there even when the
    // call is refused for a mismatch.
    call.decoded["qhAccountPin"] = *pin;
    if (*pin != form.account.pin)
        return Envelope::error(ReplyCode::AccountMismatch, "账号与登录信息不符，请重新登录");

    // `Needs::Promoter` is the default in `CallSpec`, so every entry that does not name
    // `Needs::Account` goes through these checks.
    if (spec->second.needs == CallSpec::Needs::Promoter) {
        if (!form.account.hasRole(kPromoterRole))
            return Envelope::error(ReplyCode::NotPermitted, "您不是乡村推广员，无权使用此功能");
        auto promoter = context_->promoters->findByAccount(form.account.id);
        // No value means the store failed (500). A value holding nothing means the account has no
        // promoter record.
        if (!promoter.hasValue())
            return CallReplies::storeFailed();
        if (!promoter.value())
            return Envelope::error(ReplyCode::NotPermitted, "推广员资料不存在，请联系客服");
        form.promoter = *promoter.value();
    }
    return spec->second.handler(form);
}

} // namespace backend
