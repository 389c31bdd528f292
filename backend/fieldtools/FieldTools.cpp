/*
 * Handles the two routes that `install` registers. Feedback must decode as a form, pass the ticket
 * check and name the signed-in account's pin. Crash reports go through `CrashReportParser` from
 * the raw body, with no ticket check. Both map the report store's result to a stored id, a 500
 * when the store fails, or a 429 when the hourly limit is reached.
 */
#include "backend/fieldtools/FieldTools.h"

#include "backend/core/DecodedForm.h"
#include "backend/core/ServiceHost.h"
#include "backend/fieldtools/CrashReportParser.h"

namespace backend {
namespace {

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx). A three-byte Chinese
// character counts once, so 2000 of them (6000 bytes) are within the limit.
size_t utf8Length(const std::string& text)
{
    size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

HttpReply tooOften(ServiceCall& call)
{
    call.note = "over the device's reports of the hour";
    return Envelope::error(ReplyCode::NotPermitted, "提交过于频繁，请稍后再试", 429);
}

HttpReply submitFeedback(ServiceCall& call, BackendContext& ctx)
{
    const DecodedForm form = DecodedForm::decode(call, call.body(), DecodedForm::Refusal::Detailed);
    if (form.refusal)
        return *form.refusal;
    const auto outcome = ctx.guard->check(call, TicketGuard::WsKey::Optional);
    if (outcome.refusal)
        return *outcome.refusal;
    const auto userAccount = form.field("userAccount");
    if (!userAccount || userAccount->empty())
        return Envelope::error(ReplyCode::MissingParameter, "缺少参数：userAccount");
    // The form names the account by its pin, which must match the account found by the ticket
    // check.
    if (*userAccount != outcome.account->pin)
        return Envelope::error(ReplyCode::AccountMismatch, "账号与登录信息不符，请重新登录");
    const auto content = form.field("feedbackContent");
    if (!content || content->find_first_not_of(" \t\r\n") == std::string::npos)
        return Envelope::error(ReplyCode::MissingParameter, "反馈内容不能为空");
    if (utf8Length(*content) > FieldTools::kMaxFeedbackChars)
        return Envelope::error(ReplyCode::InvalidParameter, "反馈内容不能超过2000字");
    auto id = ctx.reports->addFeedback(outcome.account->id, *userAccount, *content, form.text("feedbackType"),
        form.fieldsJson(), ctx.clock->nowMs());
    // No value means the store failed. A value that holds no id means the hourly limit was
    // reached.
    if (!id.hasValue())
        return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
    if (!id.value())
        return tooOften(call);
    return Envelope::ok({ { "id", *id.value() } }, "反馈成功");
}

HttpReply crashReport(ServiceCall& call, BackendContext& ctx)
{
    const std::string& body = call.body();
    if (body.empty())
        return Envelope::error(ReplyCode::MissingParameter, "崩溃报告为空");
    CrashReport report = CrashReportParser::parse(body);
    // The parsed fields are set on the call even when a refusal follows.
    call.decoded = report.fields;
    const auto total = report.fields.find("totalexceptionMsg");
    // Parser values are always strings, so `get<std::string>` holds. An empty report text is
    // refused in the same way as an absent one.
    if (total == report.fields.end() || total->get<std::string>().empty())
        return Envelope::error(ReplyCode::MissingParameter, "缺少参数：totalexceptionMsg");
    nlohmann::json stored = report.fields;
    if (!report.missing.empty())
        call.note = "missing " + std::to_string(report.missing.size()) + " field(s)";
    auto id = ctx.reports->addCrash(stored, body, ctx.clock->nowMs());
    if (!id.hasValue())
        return Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
    if (!id.value())
        return tooOften(call);
    return Envelope::ok({ { "id", *id.value() }, { "missing", report.missing } });
}

} // namespace

void FieldTools::install(ServiceHost& host)
{
    // Each lambda holds its own copy of the shared context pointer, so the context lives as long
    // as the route.
    host.post("/feedback/submit", [ctx = context_](ServiceCall& call) { return submitFeedback(call, *ctx); });
    host.post("/crash/ios/handleException", [ctx = context_](ServiceCall& call) { return crashReport(call, *ctx); });
}

} // namespace backend
