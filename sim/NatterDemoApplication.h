#pragma once

// "纳特接口", the developer application that shows what the Natter library offers beyond the
// promoter application's sharing: every request of the library reached by a tap on one list
// (NatterDemoRows.h), with the call's answer under the row, and every request or response Natter
// hands it shown on "结果" with its class and fields. Natter's own requests open their screens:
// "纳特请求内容" for a request for content (answered with a text or a web page, or cancelled) and
// "纳特消息" for content to show (answered on "完成").
//
// It registers with Natter under its own AppID, which is also its URL scheme. The simulator
// installs it at every start, after the application and Natter.

#include "platform/phone/PhoneApplication.h"

namespace sim {

inline constexpr char NatterDemoBundleIdentifier[] = "fieldlark.simulator.natterdemo";
inline constexpr char NatterDemoDisplayName[] = "纳特接口";
inline constexpr char NatterDemoAppID[] = "nt0d5e7a1c3b9f2468";
inline constexpr char NatterDemoDescription[] = "纳特接口演示";

platform::PhoneApplication natterDemoApplication();

} // namespace sim
