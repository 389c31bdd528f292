/*
 * Builds and runs the account role's four listeners: the account service on plain HTTP and on
 * HTTPS, monitoring, and the retailer pages. All four share one request log, host fault table and
 * body limit. The constructor makes the services first and then the hosts that carry their routes.
 * `start` binds the hosts in a fixed order and records the ports they actually got, and `stop`
 * closes them. The HTTPS listener can be swapped: closing keeps the stopped host, and reopening
 * builds a fresh one on the recorded port. `mutex_` guards the started flag, the ports and the
 * HTTPS state.
 */
#include "backend/account/AccountRole.h"

#include "backend/account/AccountControlRoutes.h"
#include "backend/account/AccountLoginRoutes.h"
#include "backend/account/AccountPolicyRoutes.h"
#include "backend/account/AccountService.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"
#include "backend/core/PublicUrl.h"
#include "backend/monitoring/MonitoringEndpoint.h"
#include "backend/pages/RetailerPages.h"

namespace backend {

// The initialisers depend on declaration order: `service_` takes `faults_`, and `pages_` takes the
// sessions of `service_`, so those members must stay declared in that order.
AccountRole::AccountRole(std::shared_ptr<BackendContext> context, std::shared_ptr<RequestLog> log,
    std::shared_ptr<FaultTable> faults, size_t maxBodyBytes, ServiceHost::TlsFiles tls)
    : context_(std::move(context))
    , log_(std::move(log))
    , hostFaults_(std::move(faults))
    , maxBodyBytes_(maxBodyBytes)
    , tls_(std::move(tls))
    , faults_(std::make_shared<AccountFaults>())
    , records_(std::make_shared<MonitoringRecords>())
    , service_(std::make_unique<AccountService>(context_, faults_))
    , monitoring_(std::make_unique<MonitoringEndpoint>(records_, context_->clock))
    , pages_(std::make_unique<RetailerPages>(context_, service_->security().sessions))
{
    // Hosts are made in the body, after every service exists, because `install` registers routes
    // that call into the services.
    httpHost_ = std::make_unique<ServiceHost>("account", log_, hostFaults_, maxBodyBytes_);
    httpsHost_ = makeHttpsHost();
    monitorHost_ = std::make_unique<ServiceHost>("monitor", log_, hostFaults_, maxBodyBytes_);
    service_->install(*httpHost_, AccountTransport::Http);
    monitoring_->install(*monitorHost_);
    pagesHost_ = std::make_unique<ServiceHost>("retailerPages", log_, hostFaults_, maxBodyBytes_);
    pages_->install(*pagesHost_);
}

AccountRole::~AccountRole() { stop(); }

std::unique_ptr<ServiceHost> AccountRole::makeHttpsHost() const
{
    // Used both at construction and on reopening, so every HTTPS host carries the same routes and
    // TLS files.
    auto host = std::make_unique<ServiceHost>("accountTls", log_, hostFaults_, maxBodyBytes_, tls_);
    service_->install(*host, AccountTransport::Https);
    return host;
}

std::optional<BackendError> AccountRole::start(Ports wanted)
{
    std::lock_guard lock(mutex_);
    if (started_)
        return BackendError { "account role already started" };
    // A wanted port of 0 lets the host pick one; the ports actually bound are read back once all
    // four are up.
    if (auto error = httpHost_->start(wanted.http))
        return error;
    if (auto error = httpsHost_->start(wanted.https))
        return error;
    if (auto error = monitorHost_->start(wanted.monitor))
        return error;
    if (auto error = pagesHost_->start(wanted.pages))
        return error;
    ports_ = { httpHost_->port(), httpsHost_->port(), monitorHost_->port(), pagesHost_->port() };
    // The retailer-pages base is set only once every listener is bound.
    service_->security().sessions->setPagesBase(kAccountPagesPublicBase);
    started_ = true;
    return std::nullopt;
}

void AccountRole::stop()
{
    // Called before the lock and before the hosts stop, so that requests held by a fault are
    // released and the hosts' threads can be joined.
    faults_->interrupt();
    std::lock_guard lock(mutex_);
    for (auto* host : { httpHost_.get(), httpsHost_.get(), monitorHost_.get(), pagesHost_.get() })
        if (host)
            host->stop();
    started_ = false;
}

AccountRole::Ports AccountRole::ports() const
{
    std::lock_guard lock(mutex_);
    return ports_;
}

std::optional<BackendError> AccountRole::reset()
{
    // The stores are cleared with no check; the HTTPS part needs a started role and returns an
    // error otherwise.
    faults_->clear();
    records_->clear();
    service_->ticketLifetimes().reset();
    service_->security().reset();
    return setHttpsRefused(false);
}

std::optional<BackendError> AccountRole::setHttpsRefused(bool refused)
{
    std::lock_guard lock(mutex_);
    if (!started_)
        return BackendError { "account role not started" };
    // Asking for the current state is a no-op and returns no error.
    if (refused == httpsRefused_)
        return std::nullopt;
    if (refused) {
        // The stopped host stays in `httpsHost_` until a reopening replaces it.
        httpsHost_->stop();
        httpsRefused_ = true;
        return std::nullopt;
    }
    // A stopped listener is not started again; a new one binds the same port.
    auto host = makeHttpsHost();
    // If the fresh host cannot bind, the stopped one is kept and the listener still counts as
    // refused.
    if (auto error = host->start(ports_.https))
        return error;
    httpsHost_ = std::move(host);
    httpsRefused_ = false;
    return std::nullopt;
}

void AccountRole::installControl(ServiceHost& control)
{
    // Each route group is built over this role and installs its routes on the shared control host.
    AccountControlRoutes(*this).install(control);
    AccountPolicyRoutes(*this).install(control);
    AccountLoginRoutes(*this).install(control);
}

bool AccountRole::isHttpsRefused() const
{
    std::lock_guard lock(mutex_);
    return httpsRefused_;
}

} // namespace backend
