#pragma once

// The control port's routes of the account role: its scripted faults per command, its refused
// HTTPS connections, the lifetimes it grants with new tickets, and the reports that the
// monitoring endpoint received. Listed in backend/README.md.

namespace backend {

class AccountRole;
class ServiceHost;

class AccountControlRoutes {
public:
    // The role must outlive the control host (the server stops that host first).
    explicit AccountControlRoutes(AccountRole& role)
        : role_(role)
    {
    }
    void install(ServiceHost& host);

private:
    void installFaults(ServiceHost& host);
    void installTickets(ServiceHost& host);
    void installReports(ServiceHost& host);

    AccountRole& role_;
};

} // namespace backend
