#pragma once

// The rows of "KW接口" that open the facade's social dialogs: "发故事", "应用邀请", "挑战" and
// "送礼物". Each dialog opens in Orchard or in the library's web window, as the library chooses; its
// answer reaches the session delegate, whose labels show it. "挑战" and "送礼物" first ask for the
// dialog's type in a sheet, which offers one type the library refuses, to show its alert; the
// facade's answer to a chosen type goes to "结果".

#include <string>

#include "sim/KWDemoRows.h"

namespace sim {

std::string kwDemoStory(const KWDemoCalls& calls);
std::string kwDemoInvitation(const KWDemoCalls& calls);
std::string kwDemoChallenge(const KWDemoCalls& calls);
std::string kwDemoGift(const KWDemoCalls& calls);

} // namespace sim
