#pragma once

// The hosts of the KW open platform. Each is a single-label name under fieldlark.test, which the
// phone maps to the back-end's KW ports; paths and queries are the Parts' own.

namespace TCOSDKEndpoints {

inline constexpr char kOpenApiHost[] = "kwopenapi.fieldlark.test";
inline constexpr char kConnectHost[] = "kwconnect.fieldlark.test";
inline constexpr char kFusionHost[] = "kwfusion.fieldlark.test";
inline constexpr char kReportHost[] = "kwreport.fieldlark.test";
inline constexpr char kStatsHost[] = "kwstats.fieldlark.test";
inline constexpr char kSpeedHost[] = "kwspeed.fieldlark.test";
inline constexpr char kSpeedDomainTag[] = "opensdk.kw";
inline constexpr char kPresenceHost[] = "kwpresence.fieldlark.test";
inline constexpr char kOrchardHost[] = "kworchard.fieldlark.test";
inline constexpr char kHomeHost[] = "kwhome.fieldlark.test";
inline constexpr char kCallbackHost[] = "kwcallback.fieldlark.test";
inline constexpr char kInstallPage[] = "https://apps.fieldlark.test/kw";

// The open API: its root ("https://<host>/") and the OAuth root under it.
inline constexpr char kOpenApiRoot[] = "https://kwopenapi.fieldlark.test/";
inline constexpr char kOAuthRoot[] = "https://kwopenapi.fieldlark.test/oauth2.0/";
inline constexpr char kOpenApiSkeyRoot[] = "http://kwopenapi.fieldlark.test/api/";

inline constexpr char kPolicyURL[] = "http://kwconnect.fieldlark.test/kwconnectopen/openapi/policy_conf";
inline constexpr char kWebViewCheckURL[] = "http://kwfusion.fieldlark.test/cgi-bin/qconn_share/check_app_limit.cgi";
inline constexpr char kUsageReportURL[] = "http://kwreport.fieldlark.test/report/report";
inline constexpr char kStatisticsReportURL[] = "http://kwstats.fieldlark.test/cgi-bin/appstage/mstats_report";
inline constexpr char kSpeedReportURL[] = "http://kwspeed.fieldlark.test/code.cgi";

} // namespace TCOSDKEndpoints
