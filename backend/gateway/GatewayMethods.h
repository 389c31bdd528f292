#pragma once

// The methods behind the gateway: the customers page and the four finance queries. Each reads
// its `param` text, checks that it names only the caller's own account or station, and answers
// the gateway envelope with its JSON text.

#include "backend/gateway/Gateway.h"

namespace backend {

class GatewayMethods {
public:
    static void addTo(std::map<std::string, Gateway::Method>& methods, const std::shared_ptr<BackendContext>& context);
    // The gateway envelope: `inner` written as the JSON text of `data`.
    static HttpReply reply(const nlohmann::json& inner);
};

} // namespace backend
