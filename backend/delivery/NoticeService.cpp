/*
 * Answers "getNoticeList" by checking the list number and the last query time, then asking the
 * notice store for what became visible between that time and now.
 */
#include "backend/delivery/NoticeService.h"

#include "backend/core/FormDecoding.h"

namespace backend {
namespace {

HttpReply noticeList(FormCall& c, BackendContext& ctx)
{
    const auto type = c.param("noticeType");
    if (!type || type->empty())
        return CallReplies::missing("noticeType");
    // Only 1 (announcements) and 2 (system messages) are accepted; the number is passed on as the
    // store's channel.
    const auto channel = FormDecoding::parseInteger(*type);
    if (!channel || (*channel != 1 && *channel != 2))
        return CallReplies::invalid("noticeType");
    const auto last = c.param("lastRequestTime");
    if (!last || last->empty())
        return CallReplies::missing("lastRequestTime");
    const auto afterMs = FormDecoding::parseInteger(*last);
    // Negative times are refused. Zero returns everything that is visible up to now.
    if (!afterMs || *afterMs < 0)
        return CallReplies::invalid("lastRequestTime");
    auto notices = ctx.notices->since(c.account.id, static_cast<int>(*channel), *afterMs, c.nowMs, ctx.publicBase());
    if (!notices.hasValue())
        return CallReplies::storeFailed();
    // `queryTime` is the same `nowMs` the store used as its upper bound. A client that sends it
    // back as `lastRequestTime` therefore gets neither a gap nor a repeat, because the query
    // covers (after, now].
    return Envelope::ok({ { "notices", notices.value() }, { "queryTime", c.nowMs } });
}

} // namespace

void NoticeService::addTo(CallTable& table, const std::shared_ptr<BackendContext>& context)
{
    table["getNoticeList"] = { [context](FormCall& call) { return noticeList(call, *context); } };
}

} // namespace backend
