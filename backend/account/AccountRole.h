#pragma once

// The account role of the back-end: the account service on a plain HTTP port and an HTTPS port
// (the back-end's certificate, issued by its own CA), and the monitoring endpoint on a plain HTTP
// port of its own, with the per-command faults and the received reports they share. The server
// owns one, starts it with its other hosts, installs its control routes on the control port and
// stops it before the context goes.
//
// A refused connection is made by closing the HTTPS listener (`setHttpsRefused`); reopening binds
// the same port again. Thread-safe.

#include "backend/account/AccountFaults.h"
#include "backend/core/BackendError.h"
#include "backend/core/ServiceHost.h"
#include "backend/monitoring/MonitoringRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace backend {

class AccountService;
class FaultTable;
class MonitoringEndpoint;
class RetailerPages;
class RequestLog;
struct BackendContext;

class AccountRole {
public:
    struct Ports {
        uint16_t http = 0;
        uint16_t https = 0;
        uint16_t monitor = 0;
        // The retailer pages that jump keys open (RetailerPages).
        uint16_t pages = 0;
    };

    AccountRole(std::shared_ptr<BackendContext> context, std::shared_ptr<RequestLog> log,
        std::shared_ptr<FaultTable> faults, size_t maxBodyBytes, ServiceHost::TlsFiles tls);
    ~AccountRole();
    AccountRole(const AccountRole&) = delete;
    AccountRole& operator=(const AccountRole&) = delete;

    // Binds the four listeners (0 picks a free port).
    std::optional<BackendError> start(Ports wanted);
    void stop();
    Ports ports() const;

    // Scripted faults and received reports back to none, the ticket lifetimes back to their
    // defaults; the HTTPS listener open again.
    std::optional<BackendError> reset();
    // Closes (true) or reopens (false) the HTTPS listener; the port is kept.
    std::optional<BackendError> setHttpsRefused(bool refused);
    bool isHttpsRefused() const;

    // The control port's routes of this role (see backend/README.md).
    void installControl(ServiceHost& control);

    AccountService& service() { return *service_; }
    AccountFaults& faults() { return *faults_; }
    MonitoringRecords& records() { return *records_; }
    BackendContext& context() { return *context_; }

private:
    std::unique_ptr<ServiceHost> makeHttpsHost() const;

    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<RequestLog> log_;
    std::shared_ptr<FaultTable> hostFaults_;
    size_t maxBodyBytes_ = 0;
    ServiceHost::TlsFiles tls_;
    std::shared_ptr<AccountFaults> faults_;
    std::shared_ptr<MonitoringRecords> records_;
    std::unique_ptr<AccountService> service_;
    std::unique_ptr<MonitoringEndpoint> monitoring_;
    std::unique_ptr<RetailerPages> pages_;

    mutable std::mutex mutex_;
    Ports ports_;
    bool started_ = false;
    bool httpsRefused_ = false;
    // Hosts last: they stop, joining their threads, before the services they call go.
    std::unique_ptr<ServiceHost> httpHost_;
    std::unique_ptr<ServiceHost> httpsHost_;
    std::unique_ptr<ServiceHost> monitorHost_;
    std::unique_ptr<ServiceHost> pagesHost_;
};

} // namespace backend
