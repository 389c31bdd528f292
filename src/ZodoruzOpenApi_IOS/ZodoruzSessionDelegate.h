#pragma once

// What the KW facade tells its owner about the KW login: done, not done (cancelled or failed), no
// network, logged out; and the question whether a missing permission should be asked for.
// Every method is optional.

#include <string>
#include <vector>

class ZodoruzOAuth;

class ZodoruzSessionDelegate {
public:
    virtual ~ZodoruzSessionDelegate() = default;
    virtual void zodoruzDidLogin() { }
    virtual void zodoruzDidNotLogin(bool /*cancelled*/) { }
    virtual void zodoruzDidNotNetWork() { }
    virtual void zodoruzDidLogout() { }
    // Asked only of a delegate that answers both `zodoruzNeedPerformIncrAuth` and
    // `zodoruzDidUpdate`, which a delegate says by overriding this with YES.
    virtual bool answersIncrementalAuthorisation() const { return false; }
    virtual bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& /*permissions*/)
    {
        return true;
    }
    virtual void zodoruzDidUpdate(ZodoruzOAuth&) { }
};
