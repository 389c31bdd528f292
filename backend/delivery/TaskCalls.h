#pragma once

// The delivery service's task calls: new delivery tasks since the last query, reject reasons,
// and the four task actions (sign, reject, finish and stop a pickup), which answer 0, -4, -5 or
// -6 from the task's state at that moment.

#include "backend/delivery/FormCall.h"

namespace backend {

class TaskCalls {
public:
    static void addTo(CallTable& table, const std::shared_ptr<BackendContext>& context);
};

} // namespace backend
