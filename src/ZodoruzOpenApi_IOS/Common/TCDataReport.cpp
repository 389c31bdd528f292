/*
 * Builds usage, statistics and speed reports and sends each as an unowned request whose result is
 * never read. Statistics reports share the common device and bundle fields from `commParamValue`
 * and the identity read fresh from `KWApiDatastore` on every report. The STA functions are gated
 * by the `ConfigManager` report flag and by `checkHasSTA`. `staReportApi` also gives the config a
 * chance to refresh.
 */
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/UIDevice.h"
#include "src/KWApi/KWApiDatastore.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/OAURLEncodingAdditions.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

// Whether the statistics module is present, decided once per application process.
struct STAPresence {
    std::once_flag decided;
    bool present = false;
};

std::string infoText(const char* key)
{
    // Empty when there is no main bundle, the key is absent, or its value is not text.
    auto bundle = platform::NSBundle::mainBundle();
    if (!bundle)
        return {};
    auto value = bundle->infoDictionary().find(key);
    return value != bundle->infoDictionary().end() && value->is_string() ? value->get<std::string>() : std::string();
}

std::string escapedValue(const std::string& text) { return OAURLEncodingAdditions::URLEncodedString(text); }

// The identity the share side's datastore registered; the reports carry the unregistered forms
// (the literal texts "openid" and "appId", or the empty text in the speed report) until then.
struct ReportIdentity {
    std::optional<std::string> openId;
    std::optional<std::string> appId;
};

ReportIdentity reportIdentity()
{
    const auto store = KWApiDatastore::instance();
    return { store->openId(), store->appId() };
}

void fireAndForget(const std::string& url, const std::string& method, const nlohmann::json& params)
{
    // No one holds the request: its connection keeps it until the load ends.
    ZodoruzRequest::getRequestWithParams(params, method, {}, url)->connect();
}

} // namespace

// Each value is escaped on its own; with no main bundle, "boundid" is empty.
std::string TCDataReport::commParamValue()
{
    auto bundle = platform::NSBundle::mainBundle();
    std::string identifier = bundle ? bundle->bundleIdentifier().value_or("") : std::string();
    return "os_ver=" + escapedValue(TcApiTool::systemVersionString()) + "&sdk_ver=" + escapedValue(kTCOpenSDKVersion)
        + "&boundid=" + escapedValue(identifier) + "&app_ver=" + escapedValue(infoText("CFBundleVersion"))
        + "&packagename=" + escapedValue(infoText("CFBundleName"));
}

bool TCDataReport::reportData(bool skip, const std::optional<std::string>& action,
    const std::optional<std::string>& appid, const std::optional<std::string>& ver)
{
    // A skipped report counts as success and sends nothing.
    return skip ? true : reportBonuliData(action, appid, ver);
}

bool TCDataReport::reportDataWithTime(bool skip, const std::optional<std::string>& action,
    const std::optional<std::string>& appid, double timeInterval, const std::optional<std::string>& ver)
{
    return skip ? true : reportBonuliDataWithTime(action, appid, timeInterval, ver);
}

bool TCDataReport::reportBonuliData(const std::optional<std::string>& action, const std::optional<std::string>& appid,
    const std::optional<std::string>& ver)
{
    return sendUsage(action, appid, std::nullopt, ver);
}

bool TCDataReport::reportBonuliDataWithTime(const std::optional<std::string>& action,
    const std::optional<std::string>& appid, double timeInterval, const std::optional<std::string>& ver)
{
    return sendUsage(action, appid, timeInterval, ver);
}

bool TCDataReport::sendUsage(const std::optional<std::string>& action, const std::optional<std::string>& appid,
    std::optional<double> timeInterval, const std::optional<std::string>& ver)
{
    // Without an action nothing is sent and false is returned. Otherwise the result is true
    // whatever happens to the request.
    if (!action)
        return false;
    nlohmann::json params = {
        { "strValue", appid.value_or("") },
        { "nValue", *action },
        { "qver", ver.value_or(kTCDataReportDefaultVersion) },
        { "tag", "0" },
    };
    if (timeInterval) {
        // "%d" of the seconds: truncated to a whole number.
        double seconds = std::trunc(*timeInterval);
        // Example: 12.9 becomes "12" and -3.7 becomes "-3"; 3e9, infinity and NaN all become "0".
        long whole = std::isfinite(seconds) && std::fabs(seconds) < 2147483648.0 ? static_cast<long>(seconds) : 0;
        params["elt"] = std::to_string(whole);
    }
    fireAndForget(TCOSDKEndpoints::kUsageReportURL, "GET", params);
    return true;
}

void TCDataReport::sendStatistics(const std::string& query)
{
    // The fields travel in the address, and the POST carries an empty parameter dictionary.
    fireAndForget(std::string(TCOSDKEndpoints::kStatisticsReportURL) + "?" + query, "POST", nlohmann::json::object());
}

void TCDataReport::cgiLoginReport(int result, int)
{
    auto identity = reportIdentity();
    sendStatistics("platform=2&act_type=5&login_status=0&need_user_auth=0&via=2&uin=1000&app_id="
        + escapedValue(identity.appId.value_or("appId")) + "&result=" + std::to_string(result)
        + "&openid=" + escapedValue(identity.openId.value_or("openid")) + "&report_type=1&" + commParamValue());
}

void TCDataReport::cgiShareReport(int result, int type, int totype, int acttype, int, int reporttype, int callsource)
{
    auto identity = reportIdentity();
    sendStatistics("platform=2&type=" + std::to_string(type) + "&totype=" + std::to_string(totype)
        + "&act_type=" + std::to_string(acttype) + "&via=2&uin=1000&to_uin=0&call_source=" + std::to_string(callsource)
        + "&app_id=" + escapedValue(identity.appId.value_or("appId")) + "&result=" + std::to_string(result)
        + "&openid=" + escapedValue(identity.openId.value_or("openid")) + "&report_type=" + std::to_string(reporttype)
        + "&" + commParamValue());
}

void TCDataReport::cgiStatisticReport(int result, int reporttype)
{
    auto identity = reportIdentity();
    sendStatistics(
        "platform=2&act_type=18&via=2&uin=1000&to_uin=0&app_id=" + escapedValue(identity.appId.value_or("appId"))
        + "&result=" + std::to_string(result) + "&openid=" + escapedValue(identity.openId.value_or("openid"))
        + "&report_type=" + std::to_string(reporttype) + "&" + commParamValue());
}

void TCDataReport::reportCheck(const std::string& cmd, int ret, int code, const std::optional<std::string>& detail)
{
    auto identity = reportIdentity();
    // These values are not escaped one by one; the whole text is escaped once as the "data" value.
    std::string text = "result=" + std::to_string(ret) + "&code=" + std::to_string(code)
        + "&openid=" + identity.openId.value_or("") + "&appid=" + identity.appId.value_or("");
    // An empty detail adds nothing, not a lone "&".
    if (detail && !detail->empty())
        text += "&" + *detail;
    text += "&platform=2&sdk_ver=" + std::string(kTCOpenSDKVersion) + "&cmd=" + cmd
        + "&os_ver=" + TcApiTool::systemVersionString() + "&model_Name=" + platform::UIDevice::currentDevice().model();
    fireAndForget(std::string(TCOSDKEndpoints::kSpeedReportURL) + "?domain=" + TCOSDKEndpoints::kSpeedDomainTag
            + "&cgi=opensdk&type=0&code=0&time=100&data=" + OAURLEncodingAdditions::URLEncodedString(text),
        "GET", nlohmann::json::object());
}

bool TCDataReport::checkHasSTA()
{
    // One presence record per application context, decided once through `call_once`.
    auto presence
        = platform::ApplicationContext::current()->shared<STAPresence>([] { return std::make_shared<STAPresence>(); });
    // No class "STAConfig" exists in this system: the module is never found.
    std::call_once(presence->decided, [&] { presence->present = false; });
    return presence->present;
}

void* TCDataReport::getSTAConfigInstance() { return nullptr; }

void TCDataReport::staStart(const std::optional<std::string>& appid)
{
    // The STA module is started only while reports are on.
    if (ConfigManager::GetInstance()->isDataReportEnable())
        start4ZURidovor(appid);
}

void TCDataReport::start4ZURidovor(const std::optional<std::string>&)
{
    // The module would be configured (send period 1440 minutes, strategy 5, channel
    // "ZURidovor") and started with the key "Iqc<appid>" here; without it there is nothing to do.
    if (!checkHasSTA() || !getSTAConfigInstance())
        return;
}

void TCDataReport::staSetEnable(bool)
{
    if (!checkHasSTA() || !getSTAConfigInstance())
        return;
}

void TCDataReport::staReportApi(const std::string&)
{
    // The refresh is asked for before the flag is read, but its answers arrive later, so the flag
    // checked here is the one already held.
    ConfigManager::GetInstance()->updateConfig();
    if (!ConfigManager::GetInstance()->isDataReportEnable() || !checkHasSTA())
        return;
}

void TCDataReport::staSetAccount(const std::string&)
{
    if (!ConfigManager::GetInstance()->isDataReportEnable() || !checkHasSTA())
        return;
}
