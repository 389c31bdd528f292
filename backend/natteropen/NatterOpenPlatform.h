#pragma once

// Natter's open platform on the web: the two pages through which a registered application's user
// logs in with Natter when Natter is not on the phone (the library's web login shows them in a
// web view), served over HTTPS as "natteropen.fieldlark.test".
//
//   /connect/mobilecheck?appid=&uid=      "验证手机号" for the demo user's number, linking "下一步"
//                                         to "<appid>://wapoauth?mobile=<number>&ticket=<ticket>"
//                                         and "用户协议" to the agreement (whose address hides the
//                                         login screen's cancel button)
//   /connect/agreement                    "用户协议", linking "返回" to the last mobile check
//   /connect/smsauthorize?appid=&redirect_uri=&response_type=code&scope=&state=&uid=&mobile=
//                         &ticket=        checks the application, the redirect address (the
//                                         appid's "oauth" address), the response type and the
//                                         ticket of that uid's mobile check (each serves once);
//                                         "验证码已发送至 <masked number>", linking "授权并登录" to
//                                         "<appid>://oauth?code=<code>&state=<state>" and "拒绝" to
//                                         the same with code=authdeny
//
// A page with missing or bad parameters is "参数错误" (400) with "重新验证" back to the mobile
// check; an appid not registered is "应用未登记" (403). Every step is recorded for the control
// port (`/control/natter/logins`). Handlers run on the host's threads; the state sits behind a
// lock.

#include "backend/core/BackendError.h"
#include "backend/core/ServerClock.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

class ServiceHost;

class NatterOpenPlatform {
public:
    // The application's AppID and the developer application's: the registered applications.
    static constexpr const char* kRegisteredAppIDs[] = { "nt5f3a9c0e1b7d2468", "nt0d5e7a1c3b9f2468" };
    static constexpr char kPublicBase[] = "https://natteropen.fieldlark.test";
    static constexpr char kDemoMobile[] = "13800138000";
    static constexpr char kDemoMaskedMobile[] = "138****8000";
    static constexpr char kDemoUserName[] = "王建国";
    // The steps kept for the control port, oldest dropped first.
    static constexpr size_t kMaxLogins = 1000;

    explicit NatterOpenPlatform(std::shared_ptr<ServerClock> clock);
    NatterOpenPlatform(const NatterOpenPlatform&) = delete;
    NatterOpenPlatform& operator=(const NatterOpenPlatform&) = delete;

    void install(ServiceHost& host);
    void installControl(ServiceHost& control);
    void reset();

private:
    struct Ticket {
        std::string ticket;
        std::string appid;
        std::string uid;
        bool used = false;
    };

    void record(nlohmann::json step);

    std::shared_ptr<ServerClock> clock_;
    std::mutex mutex_;
    std::vector<Ticket> tickets_;
    nlohmann::json logins_ = nlohmann::json::array();
    // The last mobile check's query, where the agreement's "返回" leads.
    std::string lastMobileCheck_;
};

} // namespace backend
