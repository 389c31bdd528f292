#pragma once

// The control port's routes over the account service's phone, social and QR-code logins, for
// tests and the simulator (listed in backend/README.md):
//
//   GET  /control/account/sms?phone=P        the SMS "sent" (to P, or to every number)
//   POST /control/account/phone/captcha      {forced}: every phone captcha question finds a
//                                            captcha due
//   GET  /control/account/social             the Natter and KW identities and their bindings
//   POST /control/account/social/code        {openID}: a single-use Natter code, valid 5 minutes
//   POST /control/account/social/bind        {token, account}: binds as the bind page would
//   POST /control/account/qr                 opens a computer's QR-code login: {key, address}
//   GET  /control/account/qr/<key>           its state and, once confirmed, the login

namespace backend {

class AccountRole;
class ServiceHost;

class AccountLoginRoutes {
public:
    // The role must outlive the control host (the server stops that host first).
    explicit AccountLoginRoutes(AccountRole& role)
        : role_(role)
    {
    }
    void install(ServiceHost& host);

private:
    void installPhone(ServiceHost& host);
    void installSocial(ServiceHost& host);
    void installQR(ServiceHost& host);

    AccountRole& role_;
};

} // namespace backend
