#pragma once

// The refusals of the three QR-code commands (KPLoginService0x7x3, 0x7x4, 0x7x6) carry the
// answer's tips and QR-use type only for the statuses that mean an expired (54) or used (55)
// code; every other refusal passes no tips and the type 3. The scan report and the cancellation
// judge by the answer's error code (TLV 0x03) among statuses 1, 54 and 55, the confirmation by
// the status itself.

#include "login/KPLoginCommand.h"

namespace KPLoginQRCodeAnswers {

enum class TipsRule { ByErrorCode, ByStatus };

template <class Protocol>
void deliverFailed(const std::shared_ptr<KPLoginClientService>& facade, KPLoginCommand::Slot<Protocol> slot,
    void (Protocol::*method)(int, const std::string&, const std::string&, int), const KPLoginResponseInfo& reply,
    TipsRule rule)
{
    const int status = reply.status();
    const auto expiredOrUsed = [](int value) { return value == 54 || value == 55; };
    const bool withTips = rule == TipsRule::ByStatus
        ? expiredOrUsed(status)
        : (status == 1 || expiredOrUsed(status)) && expiredOrUsed(reply.errorCode());
    std::string tips = withTips ? KPLoginCommand::text(reply.tips()) : std::string();
    const int type = withTips ? reply.type() : 3;
    KPLoginCommand::deliver<Protocol>(facade, slot,
        [method, status, message = KPLoginCommand::text(reply.errorMessage()), tips = std::move(tips), type](
            Protocol& d) { (d.*method)(status, message, tips, type); });
}

} // namespace KPLoginQRCodeAnswers
