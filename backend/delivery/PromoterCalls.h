#pragma once

// The delivery service's calls about the promoter: home figures, personal data, contracts,
// promotion links, customer counts, commission figures, the role check after login, the wallet
// status and the bar code as a form call.

#include "backend/delivery/FormCall.h"

namespace backend {

class PromoterCalls {
public:
    static void addTo(CallTable& table, const std::shared_ptr<BackendContext>& context);
};

} // namespace backend
