#pragma once

// The control port's routes about data and people: tickets and accounts, the push channel,
// notices, delivery and pickup tasks, and the stored feedback and crash reports.

#include "backend/control/ControlPort.h"

namespace backend {

class ControlDataRoutes {
public:
    explicit ControlDataRoutes(ControlTargets targets)
        : targets_(std::move(targets))
    {
    }
    void install(ServiceHost& host);

private:
    void installAccounts(ServiceHost& host);
    void installPush(ServiceHost& host);
    void installTasks(ServiceHost& host);

    ControlTargets targets_;
};

} // namespace backend
