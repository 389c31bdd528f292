/*
 * Registers six task form calls in the call table. Each handler checks its form fields, calls the
 * TaskStore held in the shared context for the calling promoter, and turns the result into a reply
 * envelope. The four task actions share the waybill check and actionReply, so a store failure and
 * each state answer map the same way for all of them.
 */
#include "backend/delivery/TaskCalls.h"

#include "backend/core/FormDecoding.h"

namespace backend {
namespace {

// A failed store call and any code not listed here both become the generic store-failure reply.
HttpReply actionReply(const BackendResult<ReplyCode>& result)
{
    if (!result.hasValue())
        return CallReplies::storeFailed();
    switch (result.value()) {
    case ReplyCode::Ok:
        return Envelope::ok(nullptr, "操作成功");
    case ReplyCode::OrderDeleted:
        return Envelope::error(ReplyCode::OrderDeleted, "该订单已被删除");
    case ReplyCode::AlreadyCompleted:
        return Envelope::error(ReplyCode::AlreadyCompleted, "该订单已在其他终端完成");
    case ReplyCode::AlreadyRejected:
        return Envelope::error(ReplyCode::AlreadyRejected, "该订单已在其他终端拒收或终止");
    default:
        return CallReplies::storeFailed();
    }
}

// A waybill that is absent, empty or longer than 64 characters counts as missing.
std::optional<std::string> waybillOf(const FormCall& c)
{
    auto waybill = c.param("waybillCode");
    if (!waybill || waybill->empty() || waybill->size() > 64)
        return std::nullopt;
    return waybill;
}

// Lists pending deliveries assigned after lastRequestTime. The reply carries nowMs as queryTime.
// Since the store window is (afterMs, nowMs], passing queryTime back next time returns each task
// only once: a task assigned exactly at nowMs is in this reply and left out of the next.
HttpReply deliveryList(FormCall& c, BackendContext& ctx)
{
    const auto last = c.param("lastRequestTime");
    if (!last)
        return CallReplies::missing("lastRequestTime");
    // The value must be a non-negative integer; text that does not parse and negative numbers are
    // both answered as invalid.
    const auto afterMs = FormDecoding::parseInteger(*last);
    if (!afterMs || *afterMs < 0)
        return CallReplies::invalid("lastRequestTime");
    auto list = ctx.tasks->deliveriesSince(c.promoter->accountId, *afterMs, c.nowMs);
    if (!list.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok({ { "deliveries", list.value() }, { "queryTime", c.nowMs } });
}

HttpReply sign(FormCall& c, BackendContext& ctx)
{
    const auto waybill = waybillOf(c);
    if (!waybill)
        return CallReplies::missing("waybillCode");
    return actionReply(ctx.tasks->signDelivery(c.promoter->accountId, *waybill, c.nowMs));
}

HttpReply rejectReasons(FormCall&, BackendContext& ctx)
{
    auto reasons = ctx.tasks->rejectReasons();
    if (!reasons.hasValue())
        return CallReplies::storeFailed();
    return Envelope::ok(reasons.value());
}

// Checks in this order: waybill, a non-empty reason field, that the reason parses as an integer,
// and that it exists in the store. Only then does it act on the task.
HttpReply reject(FormCall& c, BackendContext& ctx)
{
    const auto waybill = waybillOf(c);
    if (!waybill)
        return CallReplies::missing("waybillCode");
    const auto reasonText = c.param("rejectReasonType");
    if (!reasonText || reasonText->empty())
        return CallReplies::missing("rejectReasonType");
    const auto reason = FormDecoding::parseInteger(*reasonText);
    if (!reason)
        return CallReplies::invalid("rejectReasonType");
    auto known = ctx.tasks->rejectReasonExists(*reason);
    if (!known.hasValue())
        return CallReplies::storeFailed();
    // A reason code that parses but is not in reject_reasons is refused before the task is
    // touched.
    if (!known.value())
        return Envelope::error(ReplyCode::InvalidParameter, "拒收原因无效");
    return actionReply(ctx.tasks->rejectDelivery(c.promoter->accountId, *waybill, *reason, c.nowMs));
}

HttpReply finishPickup(FormCall& c, BackendContext& ctx)
{
    const auto waybill = waybillOf(c);
    if (!waybill)
        return CallReplies::missing("waybillCode");
    return actionReply(ctx.tasks->finishPickup(c.promoter->accountId, *waybill, c.nowMs));
}

HttpReply stopPickup(FormCall& c, BackendContext& ctx)
{
    const auto waybill = waybillOf(c);
    if (!waybill)
        return CallReplies::missing("waybillCode");
    return actionReply(ctx.tasks->stopPickup(c.promoter->accountId, *waybill, c.nowMs));
}

} // namespace

// Each table entry keeps a copy of the context shared_ptr, so the context stays alive as long as
// the table holds the handler.
void TaskCalls::addTo(CallTable& table, const std::shared_ptr<BackendContext>& context)
{
    // Adapts a plain handler function to the table's one-argument call by capturing the context
    // pointer and the function.
    const auto bind = [&](HttpReply (*fn)(FormCall&, BackendContext&)) {
        return [context, fn](FormCall& call) { return fn(call, *context); };
    };
    table["getDeliveryTaskList"] = { bind(deliveryList) };
    table["deliverySign"] = { bind(sign) };
    table["getRejectReason"] = { bind(rejectReasons) };
    table["deliveryReject"] = { bind(reject) };
    table["finishFetchOrder"] = { bind(finishPickup) };
    table["stopFetchOrder"] = { bind(stopPickup) };
}

} // namespace backend
