#pragma once

// The KW library's reports to the vendor's servers: usage records (GET to the usage-report
// host), login, share and statistic reports (POST to the statistics host, the whole report in the
// query), and the speed report of a login or share check (GET to the speed-report host). Each is
// one request that nobody waits for: no delegate, no retry, the answer ignored.
//
// The second family feeds a statistics module of the vendor's that the library looks up by class
// name; this system has none, so those operations keep only their configuration side effects.
//
// Every value of a report address is escaped as a query value: written as it stands, a value such
// as the application name "禾岭通" would make the address invalid and the report would be lost.
// Main thread.

#include <cstdint>
#include <optional>
#include <string>

inline constexpr char kTCDataReportDefaultVersion[] = "ios.SDK.1.8";

class TCDataReport {
public:
    static std::string commParamValue();
    // Reports with `skip` answer YES and send nothing.
    static bool reportData(bool skip, const std::optional<std::string>& action, const std::optional<std::string>& appid,
        const std::optional<std::string>& ver);
    static bool reportDataWithTime(bool skip, const std::optional<std::string>& action,
        const std::optional<std::string>& appid, double timeInterval, const std::optional<std::string>& ver);
    // NO without an action text.
    static bool reportBonuliData(const std::optional<std::string>& action, const std::optional<std::string>& appid,
        const std::optional<std::string>& ver);
    static bool reportBonuliDataWithTime(const std::optional<std::string>& action,
        const std::optional<std::string>& appid, double timeInterval, const std::optional<std::string>& ver);
    // The report type is not sent: every login report says "report_type=1".
    static void cgiLoginReport(int result, int reporttype);
    static void cgiShareReport(int result, int type, int totype, int acttype, int touin, int reporttype,
        int callsource);
    static void cgiStatisticReport(int result, int reporttype);
    static void reportCheck(const std::string& cmd, int ret, int code, const std::optional<std::string>& detail);

    static bool checkHasSTA();
    // The module's configuration instance; this system has no module, so never any.
    static void* getSTAConfigInstance();
    static void staStart(const std::optional<std::string>& appid);
    static void start4ZURidovor(const std::optional<std::string>& appid);
    static void staSetEnable(bool enable);
    static void staReportApi(const std::string& name);
    static void staSetAccount(const std::string& account);

    TCDataReport() = delete;

private:
    static bool sendUsage(const std::optional<std::string>& action, const std::optional<std::string>& appid,
        std::optional<double> timeInterval, const std::optional<std::string>& ver);
    static void sendStatistics(const std::string& query);
};
