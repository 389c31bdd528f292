#pragma once

// What the KW facade tells its owner about the KW login: done, not done (cancelled or failed), no
// network, logged out. Every method is optional.

class ZodoruzSessionDelegate {
public:
    virtual ~ZodoruzSessionDelegate() = default;
    virtual void zodoruzDidLogin() { }
    virtual void zodoruzDidNotLogin(bool /*cancelled*/) { }
    virtual void zodoruzDidNotNetWork() { }
    virtual void zodoruzDidLogout() { }
};
