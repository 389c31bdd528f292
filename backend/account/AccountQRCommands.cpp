/*
 * Hands requests keyed 96, 97 and 99 to scan, confirm and cancel, which drive the shared QR
 * sessions in security_ and turn each Outcome into an answer. Scan and cancel need only the key.
 * Confirm first checks the phone's signed-in session, then checks that the key can be confirmed,
 * then issues a ticket for the computer and confirms. Refusals and the scan and cancel successes
 * carry tips and the web-login type; the confirm success carries the account instead.
 */
#include "backend/account/AccountQRCommands.h"

#include "backend/account/AccountSessionCommands.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"

namespace backend {
namespace {

using namespace AccountAnswerValues;

const char* const kQRScannedTips = "请在手机上确认登录电脑端";
const char* const kQRScannedButtonTips = "确认登录";
const char* const kQRCanceledText = "已取消登录";

// A request without a key reaches the sessions as empty text and gets whatever outcome they give
// it.
std::string requestQRKeyOf(const KPLoginDecodedRequest& request) { return request.tlvInfo.qrCodeKey().value_or(""); }

// Appends the tips and type TLVs to whatever types the answer already lists.
AccountAnswer qrAnswer(AccountAnswer answer, const std::string& tips)
{
    answer.responseInfo.setTips(tips);
    answer.responseInfo.setType(AccountQRCommands::kWebLoginType);
    answer.tlvTypes.push_back(kTipsTLV);
    answer.tlvTypes.push_back(kQRTypeTLV);
    return answer;
}

} // namespace

std::optional<AccountAnswer> AccountQRCommands::run(const KPLoginDecodedRequest& request) const
{
    using R = const KPLoginDecodedRequest&;
    return routeByType(request,
        { { 96, [this](R r) { return scan(r); } }, { 97, [this](R r) { return confirm(r); } },
            { 99, [this](R r) { return cancel(r); } } });
}

AccountAnswer AccountQRCommands::refusal(int32_t seq, AccountQRSessions::Outcome outcome)
{
    using Outcome = AccountQRSessions::Outcome;
    switch (outcome) {
    case Outcome::Expired:
        return qrAnswer(AccountAnswer::refusal(seq, AccountStatus::kQRExpired, "二维码已过期"),
            "二维码已过期，请在电脑上刷新后重新扫描");
    case Outcome::Used:
        return qrAnswer(AccountAnswer::refusal(seq, AccountStatus::kQRUsed, "二维码已使用"),
            "二维码已使用，请在电脑上刷新后重新扫描");
    case Outcome::NotScanned:
        return qrAnswer(AccountAnswer::refusal(seq, AccountStatus::kQRNotScanned, "请先扫描二维码"),
            "请先扫描电脑上的二维码");
    // UnknownKey and any outcome not handled above share the unknown-key refusal. Callers here
    // never pass Done.
    case Outcome::UnknownKey:
    case Outcome::Done:
        break;
    }
    return qrAnswer(AccountAnswer::refusal(seq, AccountStatus::kQRUnknownKey, "二维码无效"),
        "请扫描电脑上的登录二维码");
}

AccountAnswer AccountQRCommands::scan(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    const auto outcome = security_->qr->scan(requestQRKeyOf(request));
    if (outcome != AccountQRSessions::Outcome::Done)
        return refusal(seq, outcome);
    AccountAnswer answer = qrAnswer(AccountAnswer::success(seq), kQRScannedTips);
    answer.responseInfo.setButtionTips(kQRScannedButtonTips);
    answer.tlvTypes.push_back(kButtonTipsTLV);
    return answer;
}

AccountAnswer AccountQRCommands::confirm(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    AccountAnswer ticketRefusal;
    // signedIn fills ticketRefusal when the phone's pin and ticket do not make a live session.
    const auto session = sessions_->signedIn(request, ticketRefusal);
    if (!session)
        return ticketRefusal;
    const std::string key = requestQRKeyOf(request);
    // Checking first avoids issuing a ticket when the key is already known to be unusable.
    if (const auto outcome = security_->qr->checkConfirmable(key); outcome != AccountQRSessions::Outcome::Done)
        return refusal(seq, outcome);
    // The computer gets a login of its own, which the phone's logout does not end.
    auto ticket = context_->tickets->issue(session->account.id, AccountCommands::kTicketIssuer);
    if (!ticket.hasValue())
        return AccountAnswer::busy(seq, ticket.error().message);
    // The session may still refuse here, for example if it changed after the check above.
    const auto outcome
        = security_->qr->confirm(key, { session->account.account, session->account.pin, ticket.value().tgt() });
    if (outcome != AccountQRSessions::Outcome::Done) {
        (void)context_->tickets->revoke(ticket.value().id);
        return refusal(seq, outcome);
    }
    // The confirm success carries the account name but no tips or type TLVs.
    AccountAnswer answer = AccountAnswer::success(seq);
    answer.account = session->account.account;
    answer.note = "QR login confirmed";
    return answer;
}

AccountAnswer AccountQRCommands::cancel(const KPLoginDecodedRequest& request) const
{
    const int32_t seq = request.header.seq();
    const auto outcome = security_->qr->cancel(requestQRKeyOf(request));
    if (outcome != AccountQRSessions::Outcome::Done)
        return refusal(seq, outcome);
    return qrAnswer(AccountAnswer::success(seq), kQRCanceledText);
}

} // namespace backend
