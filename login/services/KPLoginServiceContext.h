#pragma once

// What a request reads from the object that starts it: the facade (KPLoginClientService), which
// implements this. `serviceWithService` takes the endpoints from its develop switch; the command
// classes reach the rest of the facade (delegate slots, stored login) through their own type.

class KPLoginServiceContext {
public:
    virtual ~KPLoginServiceContext() = default;

    // True: every endpoint is the development server's (KPLoginEndpoints).
    virtual bool isDevelop() const = 0;
};
