#pragma once

// The control port's routes over the account service's login rules, captchas and sessions
// (AccountPolicy, AccountCaptcha), for tests and the simulator:
//
//   GET    /control/account/policy    the settings, forced captchas and statuses, failure counts
//   POST   /control/account/policy    {captchaAfterFailures, limitAfterFailures, limitSeconds,
//                                      maxAttemptsPerMinute}, each optional, each positive
//   DELETE /control/account/policy    everything back to the defaults, every captcha and
//                                      jump token forgotten
//   POST   /control/account/captcha   {account, forced}: every login of the account needs a captcha
//   GET    /control/account/captcha?key=K   {answer}: the digits the key expects
//   POST   /control/account/status    {account, status, times?, errorMessage?}: the next `times`
//                                      logins (-1, the default: until cleared) answer `status`;
//                                      `status` null clears
//   POST   /control/account/omit      {mainCmd, subCmd, types, times?}: the next `times` (1)
//                                      answers of the command leave out these TLV types

namespace backend {

class AccountRole;
class ServiceHost;

class AccountPolicyRoutes {
public:
    // The role must outlive the control host (the server stops that host first).
    explicit AccountPolicyRoutes(AccountRole& role)
        : role_(role)
    {
    }
    void install(ServiceHost& host);

private:
    AccountRole& role_;
};

} // namespace backend
