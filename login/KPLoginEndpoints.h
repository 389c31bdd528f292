#pragma once

// Where the login library sends its requests: the account service's login endpoint and the
// monitoring endpoint's two report paths, at configured hosts. The develop switch of the facade
// moves all three to the development server, over plain HTTP.
//
// The simulated phone reaches these names through the platform's host map, which sends each
// host and port to the loopback port of the back-end that serves it.

#include <string>

namespace KPLoginEndpoints {

inline constexpr char kLoginHost[] = "account.fieldlark.test";
inline constexpr char kMonitorHost[] = "monitor.fieldlark.test";
// A private-network address with its port, as a developer's machine would be reached.
inline constexpr char kDevelopServer[] = "10.0.8.20:8080";

inline constexpr char kLoginPath[] = "/applogin_v2";
inline constexpr char kLoginReportPath[] = "/login_report";
inline constexpr char kOnlineReportPath[] = "/online_report";

inline std::string loginURL(bool isDevelop)
{
    return isDevelop ? std::string("http://") + kDevelopServer + kLoginPath
                     : std::string("https://") + kLoginHost + kLoginPath;
}

inline std::string loginReportURL(bool isDevelop)
{
    return std::string("http://") + (isDevelop ? kDevelopServer : kMonitorHost) + kLoginReportPath;
}

inline std::string onlineReportURL(bool isDevelop)
{
    return std::string("http://") + (isDevelop ? kDevelopServer : kMonitorHost) + kOnlineReportPath;
}

} // namespace KPLoginEndpoints
