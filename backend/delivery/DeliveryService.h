#pragma once

// The delivery service's form calls, "/pzt/<name>": decodes the form (POST body or GET query),
// checks the ticket headers and that the common parameter `qhAccount` (percent-escaped twice on
// the wire) names the signed-in account, then hands the call to its handler from the call table.
// Only the role check admits accounts without the promoter role; every other call refuses them.

#include "backend/delivery/FormCall.h"

#include <memory>

namespace backend {

class ServiceHost;

class DeliveryService {
public:
    explicit DeliveryService(std::shared_ptr<BackendContext> context);
    DeliveryService(const DeliveryService&) = delete;
    DeliveryService& operator=(const DeliveryService&) = delete;

    void install(ServiceHost& host);
    const CallTable& calls() const { return calls_; }

private:
    HttpReply handle(ServiceCall& call, const std::string& name) const;

    std::shared_ptr<BackendContext> context_;
    CallTable calls_;
};

} // namespace backend
