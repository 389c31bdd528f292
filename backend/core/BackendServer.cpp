/*
 * Builds, starts, stops and resets the whole back-end. start opens and optionally seeds the
 * database and ensures TLS material. It then creates the shared context, request log and fault
 * table, the services and one ServiceHost per endpoint, installs every route and wires the control
 * port, and only after that binds the ports through startHosts. stop interrupts scripted faults
 * before stopping the hosts, and reset wipes and reseeds the database and clears each service's
 * state.
 */
#include "backend/core/BackendServer.h"

#include "backend/account/AccountRole.h"
#include "backend/analytics/AnalyticsCollector.h"
#include "backend/control/ControlPort.h"
#include "backend/control/FaultTable.h"
#include "backend/core/BackendContext.h"
#include "backend/core/RequestLog.h"
#include "backend/core/ServiceHost.h"
#include "backend/core/TlsMaterial.h"
#include "backend/delivery/DeliveryDownloads.h"
#include "backend/delivery/DeliveryService.h"
#include "backend/demo/DemoSeed.h"
#include "backend/fieldtools/FieldTools.h"
#include "backend/fieldtools/UpdateHost.h"
#include "backend/gateway/Gateway.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "backend/natteropen/NatterOpenPlatform.h"
#include "backend/natterstats/NatterStatsCollector.h"
#include "backend/push/PickupPushes.h"
#include "backend/push/PushChannel.h"

#include <system_error>

namespace backend {

BackendServer::BackendServer(Options options)
    : options_(std::move(options))
{
}

// Stopping here ends the hosts and releases held requests before the members they use are
// destroyed.
BackendServer::~BackendServer() { stop(); }

// Each accessor dereferences a member built by start, so it needs a start that got that far.
BackendContext& BackendServer::context() { return *context_; }
RequestLog& BackendServer::requestLog() { return *log_; }
FaultTable& BackendServer::faults() { return *faults_; }
PushChannel& BackendServer::push() { return *push_; }
UpdateHost& BackendServer::update() { return *update_; }
AccountRole& BackendServer::account() { return *account_; }
AnalyticsCollector& BackendServer::analytics() { return *analytics_; }
KWOpenPlatform& BackendServer::kwOpen() { return *kwOpen_; }
NatterStatsCollector& BackendServer::natterStats() { return *natterStats_; }

std::optional<BackendError> BackendServer::start()
{
    // A second start is refused, so members are only ever built once.
    if (started_)
        return BackendError { "already started" };
    if (options_.dataDir.empty())
        return BackendError { "no data directory given" };
    std::error_code ec;
    // create_directories succeeds when the directory already exists, so only an error reported
    // through ec stops the start.
    std::filesystem::create_directories(options_.dataDir, ec);
    if (ec)
        return BackendError { "cannot create " + options_.dataDir.string() + ": " + ec.message() };

    auto db = Database::open(options_.dataDir / "backend.sqlite");
    if (!db.hasValue())
        return db.error();
    context_ = std::make_shared<BackendContext>(db.value());
    // The demo seed goes only into an empty database, so an existing data directory keeps its
    // rows. The seed is stamped with the server clock's current time.
    if (options_.seedDemo) {
        auto empty = db.value()->isEmpty();
        if (!empty.hasValue())
            return empty.error();
        if (empty.value())
            if (auto seeded = DemoSeed::seed(*db.value(), context_->clock->nowMs()); !seeded.hasValue())
                return seeded.error();
    }
    // TLS material lives under dataDir/tls. The CA path is kept for describe, and the server
    // certificate and key go to every TLS host.
    auto tls = TlsMaterial::ensure(options_.dataDir / "tls");
    if (!tls.hasValue())
        return tls.error();
    caFile_ = tls.value().caCertificate;

    log_ = options_.requestLogMaxBytes ? std::make_shared<RequestLog>(*options_.requestLogMaxBytes)
                                       : std::make_shared<RequestLog>();
    faults_ = std::make_shared<FaultTable>();
    delivery_ = std::make_unique<DeliveryService>(context_);
    downloads_ = std::make_unique<DeliveryDownloads>(context_);
    gateway_ = std::make_unique<Gateway>(context_);
    fieldTools_ = std::make_unique<FieldTools>(context_);
    update_ = std::make_unique<UpdateHost>(context_);
    push_ = std::make_unique<PushChannel>(context_, PushChannel::Options { options_.pushIdleTimeout, 16 * 1024 });
    pickupPushes_ = std::make_shared<PickupPushes>(context_, *push_);
    // Both listeners hold PickupPushes only weakly; once it is gone, registrations and
    // acknowledgements are ignored.
    push_->setRegistrationListener([weak = std::weak_ptr<PickupPushes>(pickupPushes_)](const std::string& registerId) {
        if (auto pickups = weak.lock())
            pickups->sendPending(registerId);
    });
    push_->setAcknowledgementListener([weak = std::weak_ptr<PickupPushes>(pickupPushes_)](const std::string& uuid) {
        if (auto pickups = weak.lock())
            pickups->acknowledged(uuid);
    });

    // Service hosts share one log and one fault table, so a fault's service name tells them apart.
    // The analytics and stats data hosts take their collectors' own body limits instead of
    // maxBody.
    const size_t maxBody = options_.maxBodyBytes;
    deliveryHost_ = std::make_unique<ServiceHost>("delivery", log_, faults_, maxBody);
    gatewayHost_ = std::make_unique<ServiceHost>("gateway", log_, faults_, maxBody);
    fieldToolsHost_ = std::make_unique<ServiceHost>("fieldTools", log_, faults_, maxBody);
    updateHost_ = std::make_unique<ServiceHost>("update", log_, faults_, maxBody);
    updateTlsHost_ = std::make_unique<ServiceHost>("updateTls", log_, faults_, maxBody,
        ServiceHost::TlsFiles { tls.value().serverCertificate, tls.value().serverKey });
    // The control host is given no request log and no fault table, with a 16 MiB body limit.
    controlHost_ = std::make_unique<ServiceHost>("control", nullptr, nullptr, 16 * 1024 * 1024);
    analytics_ = std::make_unique<AnalyticsCollector>(context_->db);
    analyticsStrategyHost_ = std::make_unique<ServiceHost>("analyticsStrategy", log_, faults_, maxBody);
    analyticsDataHost_
        = std::make_unique<ServiceHost>("analyticsData", log_, faults_, AnalyticsCollector::kTransportBodyLimit);
    natterStats_ = std::make_unique<NatterStatsCollector>(context_->db);
    natterStatsHost_
        = std::make_unique<ServiceHost>("natterStats", log_, faults_, NatterStatsCollector::kTransportBodyLimit);
    account_ = std::make_unique<AccountRole>(context_, log_, faults_, maxBody,
        ServiceHost::TlsFiles { tls.value().serverCertificate, tls.value().serverKey });

    kwOpen_ = std::make_unique<KWOpenPlatform>(context_, log_, faults_,
        ServiceHost::TlsFiles { tls.value().serverCertificate, tls.value().serverKey });

    // Routes are installed before any host starts. The delivery host carries three sets: delivery,
    // downloads and the push acknowledgement route.
    delivery_->install(*deliveryHost_);
    downloads_->install(*deliveryHost_);
    push_->installAckRoute(*deliveryHost_);
    gateway_->install(*gatewayHost_);
    fieldTools_->install(*fieldToolsHost_);
    update_->installCheck(*updateHost_);
    update_->installManifest(*updateTlsHost_);
    analytics_->installStrategy(*analyticsStrategyHost_);
    analytics_->installData(*analyticsDataHost_);
    natterStats_->install(*natterStatsHost_);
    natterOpen_ = std::make_unique<NatterOpenPlatform>(context_->clock);
    natterOpenTlsHost_ = std::make_unique<ServiceHost>("natterOpen", log_, faults_, maxBody,
        ServiceHost::TlsFiles { tls.value().serverCertificate, tls.value().serverKey });
    natterOpen_->install(*natterOpenTlsHost_);

    // The context, log and faults are shared pointers, while push, pickups and update are raw
    // pointers to members this server owns.
    ControlTargets targets;
    targets.context = context_;
    targets.log = log_;
    targets.faults = faults_;
    targets.push = push_.get();
    targets.pickupPushes = pickupPushes_.get();
    targets.update = update_.get();
    // The control host stops before this server goes (see `stop`), so `this` outlives its routes.
    targets.reset = [this] { return reset(); };
    // Reports ports_ as startHosts recorded them, plus the CA file, the data directory and the
    // server time at the moment of the call.
    targets.describe = [this] {
        return nlohmann::json {
            { "ports",
                { { "delivery", ports_.delivery }, { "gateway", ports_.gateway }, { "fieldTools", ports_.fieldTools },
                    { "update", ports_.update }, { "updateTls", ports_.updateTls }, { "push", ports_.push },
                    { "control", ports_.control }, { "account", ports_.account }, { "accountTls", ports_.accountTls },
                    { "monitor", ports_.monitor }, { "retailerPages", ports_.retailerPages },
                    { "analyticsStrategy", ports_.analyticsStrategy }, { "analyticsData", ports_.analyticsData },
                    { "kwOpen", ports_.kwOpen }, { "kwOpenTls", ports_.kwOpenTls },
                    { "natterStats", ports_.natterStats }, { "natterOpenTls", ports_.natterOpenTls } } },
            { "caFile", caFile_.string() }, { "dataDir", options_.dataDir.string() },
            { "serverTimeMs", context_->clock->nowMs() }
        };
    };
    // Other services add their own routes to the same control host after the control port's.
    control_ = std::make_unique<ControlPort>(std::move(targets));
    control_->install(*controlHost_);
    account_->installControl(*controlHost_);
    analytics_->installControl(*controlHost_);
    kwOpen_->installControl(*controlHost_);
    natterStats_->installControl(*controlHost_);
    natterOpen_->installControl(*controlHost_);

    // Set before the ports open so that stop, after a failure partway, still stops the hosts that
    // did start.
    started_ = true;
    if (auto error = startHosts()) {
        stop();
        return error;
    }
    return std::nullopt;
}

std::optional<BackendError> BackendServer::startHosts()
{
    // Each host binds the port from the options, and the ports in use are then read back from each
    // host.
    const std::pair<ServiceHost*, uint16_t> hosts[] = { { deliveryHost_.get(), options_.deliveryPort },
        { gatewayHost_.get(), options_.gatewayPort }, { fieldToolsHost_.get(), options_.fieldToolsPort },
        { updateHost_.get(), options_.updatePort }, { updateTlsHost_.get(), options_.updateTlsPort },
        { controlHost_.get(), options_.controlPort }, { analyticsStrategyHost_.get(), options_.analyticsStrategyPort },
        { analyticsDataHost_.get(), options_.analyticsDataPort }, { natterStatsHost_.get(), options_.natterStatsPort },
        { natterOpenTlsHost_.get(), options_.natterOpenTlsPort } };
    // The first host that fails ends the loop with its error, and the hosts, channel and roles
    // after it are not started.
    for (const auto& [host, port] : hosts)
        if (auto error = host->start(port))
            return error;
    if (auto error = push_->start(options_.pushPort))
        return error;
    if (auto error = account_->start(
            { options_.accountPort, options_.accountTlsPort, options_.monitorPort, options_.retailerPagesPort }))
        return error;
    ports_.delivery = deliveryHost_->port();
    ports_.gateway = gatewayHost_->port();
    ports_.fieldTools = fieldToolsHost_->port();
    ports_.update = updateHost_->port();
    ports_.updateTls = updateTlsHost_->port();
    ports_.control = controlHost_->port();
    ports_.analyticsStrategy = analyticsStrategyHost_->port();
    ports_.analyticsData = analyticsDataHost_->port();
    if (auto error = kwOpen_->start({ options_.kwOpenPort, options_.kwOpenTlsPort }))
        return error;
    ports_.kwOpen = kwOpen_->ports().http;
    ports_.kwOpenTls = kwOpen_->ports().https;
    ports_.natterStats = natterStatsHost_->port();
    ports_.natterOpenTls = natterOpenTlsHost_->port();
    ports_.push = push_->port();
    const AccountRole::Ports accountPorts = account_->ports();
    ports_.account = accountPorts.http;
    ports_.accountTls = accountPorts.https;
    ports_.monitor = accountPorts.monitor;
    ports_.retailerPages = accountPorts.pages;
    return std::nullopt;
}

void BackendServer::stop()
{
    if (!started_)
        return;
    started_ = false;
    // Interrupting first makes delays return early and releases every held request, so none still
    // waits on a fault while its host stops.
    if (faults_)
        faults_->interrupt();
    for (auto* host : { controlHost_.get(), deliveryHost_.get(), gatewayHost_.get(), fieldToolsHost_.get(),
             updateHost_.get(), updateTlsHost_.get(), analyticsStrategyHost_.get(), analyticsDataHost_.get(),
             natterStatsHost_.get(), natterOpenTlsHost_.get() })
        if (host)
            host->stop();
    if (push_)
        push_->stop();
    if (account_)
        account_->stop();
    if (kwOpen_)
        kwOpen_->stop();
}

std::optional<BackendError> BackendServer::reset()
{
    // Before start there is no context, so a reset is refused.
    if (!context_)
        return BackendError { "not started" };
    // Wipes and, with seedDemo, reseeds at the current clock time, the same seed start gives an
    // empty database.
    if (auto wiped = context_->db->wipe(); !wiped.hasValue())
        return wiped.error();
    if (options_.seedDemo)
        if (auto seeded = DemoSeed::seed(*context_->db, context_->clock->nowMs()); !seeded.hasValue())
            return seeded.error();
    // Clearing the table also releases every held request.
    faults_->clear();
    update_->resetSettings();
    log_->clear();
    push_->records().clear();
    pickupPushes_->clear();
    // Push listening is set back on as part of the reset state.
    if (auto error = push_->setListening(true))
        return error;
    // The first failing step returns its error and skips the steps after it, so the state is left
    // partly reset.
    if (auto error = account_->reset())
        return error;
    if (auto error = analytics_->reset())
        return error;
    // These two resets report no error.
    kwOpen_->reset();
    if (auto error = natterStats_->reset())
        return error;
    natterOpen_->reset();
    return std::nullopt;
}

} // namespace backend
