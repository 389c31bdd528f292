/*
 * Runs the signed-in check on one call in a fixed order: headers present, wsKey agrees with tgt,
 * the ticket exists and is neither revoked nor expired, its account exists, the pin matches and
 * the account is not locked. The first failing step returns an Outcome holding only a refusal.
 * Success returns one holding copies of the account and the ticket, with no refusal.
 */
#include "backend/core/TicketGuard.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"
#include "backend/core/ServiceHost.h"

namespace backend {
namespace {

// Builds the failing Outcome: account and ticket stay empty, so a caller can test the refusal
// alone.
TicketGuard::Outcome refuse(ReplyCode code, const std::string& msg)
{
    TicketGuard::Outcome outcome;
    outcome.refusal = Envelope::error(code, msg);
    return outcome;
}

} // namespace

TicketGuard::Outcome TicketGuard::check(const ServiceCall& call, WsKey wsKey) const
{
    const std::string tgt = call.header("tgt");
    const std::string pinHeader = call.header("pin");
    if (tgt.empty() || pinHeader.empty())
        return refuse(ReplyCode::NotSignedIn, "您还没有登录，请先登录");
    if (wsKey == WsKey::Required && !call.hasHeader("wsKey"))
        return refuse(ReplyCode::NotSignedIn, "登录信息不完整，请重新登录");
    // A wsKey that is present is compared even when WsKey::Optional is passed; Optional only
    // allows it to be absent.
    if (call.hasHeader("wsKey") && call.header("wsKey") != tgt)
        return refuse(ReplyCode::TicketUnknown, "登录信息无效，请重新登录");

    auto found = tickets_->findByTgt(tgt);
    // A store failure (no value) becomes an internal error, distinct from an empty result, which
    // means no such ticket.
    if (!found.hasValue())
        return refuse(ReplyCode::Internal, "服务繁忙，请稍后再试");
    if (!found.value() || found.value()->revoked)
        return refuse(ReplyCode::TicketUnknown, "登录信息无效，请重新登录");
    const Ticket& ticket = *found.value();
    if (ticket.isExpiredAt(clock_->nowMs()))
        return refuse(ReplyCode::TicketExpired, "登录已过期，请重新登录");

    auto account = accounts_->findById(ticket.accountId);
    if (!account.hasValue())
        return refuse(ReplyCode::Internal, "服务繁忙，请稍后再试");
    if (!account.value())
        return refuse(ReplyCode::TicketUnknown, "登录信息无效，请重新登录");
    // PlusAsSpace::No keeps a literal '+' in the pin, and a pin that fails to decode counts as a
    // mismatch.
    const auto pin = FormDecoding::percentDecode(pinHeader, FormDecoding::PlusAsSpace::No);
    if (!pin || *pin != account.value()->pin)
        return refuse(ReplyCode::AccountMismatch, "账号与登录信息不符，请重新登录");
    if (account.value()->locked)
        return refuse(ReplyCode::NotPermitted, "账号已被冻结，请联系客服");

    Outcome outcome;
    outcome.account = *account.value();
    outcome.ticket = ticket;
    return outcome;
}

} // namespace backend
