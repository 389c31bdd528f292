#pragma once

// The retailer's services on loopback, in one object: the delivery service (form calls, notice
// list, downloads, push acknowledgements), the service gateway, the field-tools service, the
// update host (HTTP and HTTPS), the account service (HTTP and HTTPS) with the login library's
// monitoring endpoint, the analytics collector's strategy and data hosts, the Natter statistics
// collector, Natter's open platform (HTTPS), the push channel and the control port, over one SQLite
// database in the data directory. Every listener binds 127.0.0.1; a port of 0 picks a free one.
//
//   backend::BackendServer server({.dataDir = dir});
//   if (auto error = server.start()) { ... error->message ... }
//   auto ports = server.ports();   // ports.delivery, ports.gateway, ...
//   server.stop();
//
// The tests and the simulator run it in-process; the program `fieldlark-backend` wraps it.

#include "backend/core/BackendError.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace backend {

class AccountRole;
class AnalyticsCollector;
struct BackendContext;
class ControlPort;
class DeliveryDownloads;
class DeliveryService;
class FaultTable;
class FieldTools;
class KWOpenPlatform;
class NatterOpenPlatform;
class Gateway;
class NatterStatsCollector;
class PickupPushes;
class PushChannel;
class RequestLog;
class ServiceHost;
class UpdateHost;

class BackendServer {
public:
    struct Options {
        std::filesystem::path dataDir;
        uint16_t deliveryPort = 0;
        uint16_t gatewayPort = 0;
        uint16_t fieldToolsPort = 0;
        uint16_t updatePort = 0;
        uint16_t updateTlsPort = 0;
        uint16_t pushPort = 0;
        uint16_t controlPort = 0;
        uint16_t accountPort = 0;
        uint16_t accountTlsPort = 0;
        uint16_t monitorPort = 0;
        uint16_t retailerPagesPort = 0;
        uint16_t analyticsStrategyPort = 0;
        uint16_t analyticsDataPort = 0;
        // The KW open platform.
        uint16_t kwOpenPort = 0;
        uint16_t kwOpenTlsPort = 0;
        uint16_t natterStatsPort = 0;
        // Natter's open platform (HTTPS).
        uint16_t natterOpenTlsPort = 0;
        bool seedDemo = true;
        std::chrono::milliseconds pushIdleTimeout { std::chrono::seconds(180) };
        size_t maxBodyBytes = 1024 * 1024;
        // The request log's byte budget; none: the log's own (RequestLog::kMaxTotalBytes).
        std::optional<size_t> requestLogMaxBytes;
    };

    struct Ports {
        uint16_t delivery = 0;
        uint16_t gateway = 0;
        uint16_t fieldTools = 0;
        uint16_t update = 0;
        uint16_t updateTls = 0;
        uint16_t push = 0;
        uint16_t control = 0;
        uint16_t account = 0;
        uint16_t accountTls = 0;
        uint16_t monitor = 0;
        uint16_t retailerPages = 0;
        uint16_t analyticsStrategy = 0;
        uint16_t analyticsData = 0;
        // The KW open platform.
        uint16_t kwOpen = 0;
        uint16_t kwOpenTls = 0;
        uint16_t natterStats = 0;
        uint16_t natterOpenTls = 0;
    };

    explicit BackendServer(Options options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    std::optional<BackendError> start();
    void stop();
    Ports ports() const { return ports_; }
    // The CA certificate that signs the HTTPS host's certificate; clients trust it.
    std::filesystem::path caFile() const { return caFile_; }
    const std::filesystem::path& dataDir() const { return options_.dataDir; }

    // Back to the seed: data, faults, update answer, request log and push records.
    std::optional<BackendError> reset();

    BackendContext& context();
    RequestLog& requestLog();
    FaultTable& faults();
    PushChannel& push();
    UpdateHost& update();
    AccountRole& account();
    AnalyticsCollector& analytics();
    KWOpenPlatform& kwOpen();
    NatterStatsCollector& natterStats();

private:
    std::optional<BackendError> startHosts();

    Options options_;
    Ports ports_;
    std::filesystem::path caFile_;
    bool started_ = false;
    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<RequestLog> log_;
    std::shared_ptr<FaultTable> faults_;
    std::unique_ptr<DeliveryService> delivery_;
    std::unique_ptr<DeliveryDownloads> downloads_;
    std::unique_ptr<Gateway> gateway_;
    std::unique_ptr<FieldTools> fieldTools_;
    std::unique_ptr<UpdateHost> update_;
    std::unique_ptr<PushChannel> push_;
    // Shared with the push channel's listeners, which hold it weakly.
    std::shared_ptr<PickupPushes> pickupPushes_;
    std::unique_ptr<ControlPort> control_;
    // Owns its own hosts; stopped after the control host, whose routes reach it.
    std::unique_ptr<AccountRole> account_;
    std::unique_ptr<AnalyticsCollector> analytics_;
    // Owns its own hosts, like the account role; stopped after the control host.
    std::unique_ptr<KWOpenPlatform> kwOpen_;
    std::unique_ptr<NatterStatsCollector> natterStats_;
    std::unique_ptr<NatterOpenPlatform> natterOpen_;
    // Hosts last: they stop (and join their threads) before the services they call go.
    std::unique_ptr<ServiceHost> deliveryHost_;
    std::unique_ptr<ServiceHost> gatewayHost_;
    std::unique_ptr<ServiceHost> fieldToolsHost_;
    std::unique_ptr<ServiceHost> updateHost_;
    std::unique_ptr<ServiceHost> updateTlsHost_;
    std::unique_ptr<ServiceHost> controlHost_;
    std::unique_ptr<ServiceHost> analyticsStrategyHost_;
    std::unique_ptr<ServiceHost> analyticsDataHost_;
    std::unique_ptr<ServiceHost> natterStatsHost_;
    std::unique_ptr<ServiceHost> natterOpenTlsHost_;
};

} // namespace backend
