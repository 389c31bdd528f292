#pragma once

// "KW接口", the developer application that shows what the KW library's login side offers beyond
// the promoter application's sharing: the login through KW or the library's web login page, the
// incremental and repeated authorisation, the logout, and the open-API calls and dialogs, each
// reached by a tap on one list (KWDemoRows.h) with the call's answer under its row. Above the
// list, labels show the session (open id, expiry), the authorise state, the last callback the
// library sent and the last answer (`retCode`, `detailRetCode`, `errorMsg`); "结果" on the bar
// lists every callback with its values.
//
// It makes the library's facade with its own KW application id, registers the schemes
// "zodoruz1104000001" and "KW41CDB401" and the message channel's "zodoruzapi1104000001", hands
// each URL it is opened with to the share side first and then to the facade, and declines the
// requests of the message channel. The simulator installs it at every start, after "纳特接口".

#include "platform/phone/PhoneApplication.h"

namespace sim {

inline constexpr char KWDemoBundleIdentifier[] = "fieldlark.simulator.kwdemo";
inline constexpr char KWDemoDisplayName[] = "KW接口";
inline constexpr char KWDemoAppId[] = "1104000001";
inline constexpr char KWDemoScheme[] = "zodoruz1104000001";
inline constexpr char KWDemoShareScheme[] = "KW41CDB401";
inline constexpr char KWDemoChannelScheme[] = "zodoruzapi1104000001";

platform::PhoneApplication kwDemoApplication();

} // namespace sim
