#pragma once

// The delivery service's catalogue calls: hot goods, the activities of advertising slots, the
// product street's categories and one page of its goods.

#include "backend/delivery/FormCall.h"

namespace backend {

class CatalogueCalls {
public:
    static void addTo(CallTable& table, const std::shared_ptr<BackendContext>& context);
};

} // namespace backend
