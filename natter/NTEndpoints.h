#pragma once

// The values compiled into the Natter library: Natter's scheme and addresses, the version of the
// interface the library speaks, and the address of Natter's page in the App Store (the id is the
// made-up one of the simulated store). The application's own AppID is its configuration
// (`ServiceConfig::natterAppID`), handed to `NTApi::registerApp`.

namespace NTEndpoints {

// The interface version the library writes into every record ("sdkver") and answers from
// `NTApi::getApiVersion`.
inline constexpr char apiVersion[] = "1.5";
// Natter's scheme and the probe that it speaks this interface.
inline constexpr char natterScheme[] = "natter";
inline constexpr char natterSupportProbe[] = "natter://";
// "natter://app/<AppID>/" begins every address the library opens in Natter.
inline constexpr char natterAppPrefix[] = "natter://app/";
inline constexpr char appStoreInstallUrl[] = "https://appstore.fieldlark.test/cn/app/id955500123?mt=8";

// Natter's open platform, whose pages run the web login when Natter is absent.
inline constexpr char openPlatformHost[] = "natteropen.fieldlark.test";
inline constexpr char mobileCheckUrl[] = "https://natteropen.fieldlark.test/connect/mobilecheck";
inline constexpr char smsAuthorizeUrl[] = "https://natteropen.fieldlark.test/connect/smsauthorize";

// Pasteboards and the item type of every record.
inline constexpr char registerPasteboard[] = "natter_register";
inline constexpr char dataPasteboard[] = "natter_data";
inline constexpr char filePasteboard[] = "natter_file";
inline constexpr char sdkInfoPasteboard[] = "natter_sdk_infomation";
inline constexpr char contentType[] = "content";

// Where the statistics module uploads when its settings name no other address.
inline constexpr char statReportHost[] = "natterstat.fieldlark.test";
inline constexpr char statReportURL[] = "http://natterstat.fieldlark.test/mstat/report";

} // namespace NTEndpoints
