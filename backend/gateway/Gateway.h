#pragma once

// The service gateway, "/mvc/rpxHttpGWP": a form call naming a service, a method, the alias and
// the method's arguments as one `param` text (a JSON object, a JSON array, or "a,b" integers).
// It checks the gateway parameters and the ticket headers, runs the method for the signed-in
// promoter (the arguments may only name the promoter's own account and station), and answers an
// envelope whose `data` is a JSON text holding {"data": payload} plus a paging block where the
// method pages.

#include "backend/core/BackendContext.h"
#include "backend/core/Envelope.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace backend {

class ServiceHost;
struct ServiceCall;

inline constexpr const char* kGatewayAppId = "4416";
inline constexpr const char* kGatewayAlias = "pzt_china";
inline constexpr const char* kCustomerService = "com.qh.vn.pzt.rpx.PztCustomerRpxService";
inline constexpr const char* kFinanceService = "com.qh.vn.pzt.rpx.VnFinanceQueryService";

class Gateway {
public:
    // What a method sees: the signed-in account and promoter, the `param` text and the time.
    struct MethodCall {
        const Account& account;
        const Promoter& promoter;
        const std::string& param;
        int64_t nowMs;
    };
    using Method = std::function<HttpReply(const MethodCall&)>;

    explicit Gateway(std::shared_ptr<BackendContext> context);
    void install(ServiceHost& host);
    // "service#method" of every method the gateway serves.
    std::vector<std::string> methods() const;

private:
    HttpReply handle(ServiceCall& call) const;

    std::shared_ptr<BackendContext> context_;
    std::map<std::string, Method> methods_;
};

} // namespace backend
