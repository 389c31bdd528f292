#include "sim/ServiceHosts.h"

#include "QHMA/QHMAEndpoints.h"
#include "backend/core/PublicUrl.h"
#include "counterparts/kw/KWApplication.h"
#include "login/KPLoginEndpoints.h"
#include "natter/NTEndpoints.h"
#include "platform/net/NetworkHostMap.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace sim {

namespace {

using Ports = backend::BackendServer::Ports;

struct PortKey {
    const char* key;
    uint16_t Ports::*port;
};

constexpr PortKey portKeys[] = {
    { "delivery", &Ports::delivery },
    { "gateway", &Ports::gateway },
    { "fieldTools", &Ports::fieldTools },
    { "update", &Ports::update },
    { "updateTls", &Ports::updateTls },
    { "push", &Ports::push },
    { "control", &Ports::control },
    { "account", &Ports::account },
    { "accountTls", &Ports::accountTls },
    { "monitor", &Ports::monitor },
    { "retailerPages", &Ports::retailerPages },
};

// Keys a description may leave out: a back-end without the analytics collector still serves the
// rest, and the analytics hosts then stay unmapped (their requests fail as offline ones do).
constexpr PortKey optionalPortKeys[] = {
    { "analyticsStrategy", &Ports::analyticsStrategy },
    { "analyticsData", &Ports::analyticsData },
    { "kwOpen", &Ports::kwOpen },
    { "kwOpenTls", &Ports::kwOpenTls },
    { "natterStats", &Ports::natterStats },
    { "natterOpenTls", &Ports::natterOpenTls },
};

} // namespace

const std::vector<ServiceHost>& serviceHosts()
{
    // The login and analytics libraries name their own hosts, the application's configuration the
    // others, and the back-end the public hosts in the addresses it hands out; all sit
    // under one domain, which the back-end's certificate covers (*.fieldlark.test). The push
    // channel is a plain TCP connection; the phone's sockets go through the same map.
    static const std::vector<ServiceHost> hosts = {
        { KPLoginEndpoints::kLoginHost, 80, &Ports::account },
        { KPLoginEndpoints::kLoginHost, 443, &Ports::accountTls },
        { KPLoginEndpoints::kMonitorHost, 80, &Ports::monitor },
        { QHMAEndpoints::kStrategyHost, 80, &Ports::analyticsStrategy },
        { QHMAEndpoints::kDataHost, 80, &Ports::analyticsData },
        // The Natter library's statistics module names its report host itself.
        { NTEndpoints::statReportHost, 80, &Ports::natterStats },
        { backend::kDeliveryPublicHost, 80, &Ports::delivery },
        { "gateway.fieldlark.test", 80, &Ports::gateway },
        { "fieldtools.fieldlark.test", 80, &Ports::fieldTools },
        { "update.fieldlark.test", 80, &Ports::update },
        { "update.fieldlark.test", 443, &Ports::updateTls },
        { "push.fieldlark.test", 2000, &Ports::push },
        // The retailer's web pages: the credit, wallet, download, recharge and order-list sites,
        // the affiliate clicks, the item pages and the order pages they lead to.
        { "rural.fieldlark.test", 80, &Ports::retailerPages },
        { "finance.fieldlark.test", 80, &Ports::retailerPages },
        { "promotion.fieldlark.test", 80, &Ports::retailerPages },
        { "recharge.fieldlark.test", 80, &Ports::retailerPages },
        { backend::kAccountPagesPublicHost, 80, &Ports::retailerPages },
        { "union.fieldlark.test", 80, &Ports::retailerPages },
        { "item.fieldlark.test", 80, &Ports::retailerPages },
        { "order.fieldlark.test", 80, &Ports::retailerPages },
        // The KW open platform: every host of the KW library on the platform's two ports.
        { TCOSDKEndpoints::kOpenApiHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kOpenApiHost, 443, &Ports::kwOpenTls },
        { TCOSDKEndpoints::kConnectHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kFusionHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kReportHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kStatsHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kSpeedHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kPresenceHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kOrchardHost, 80, &Ports::kwOpen },
        { TCOSDKEndpoints::kHomeHost, 80, &Ports::kwOpen },
        // The open platform's side for the KW and Orchard applications on the phone.
        { counterparts::KWAppHost, 80, &Ports::kwOpen },
        // Natter's open platform, whose pages the Natter library's web login shows.
        { NTEndpoints::openPlatformHost, 443, &Ports::natterOpenTls },
    };
    return hosts;
}

void mapServiceHosts(const BackendEndpoints& endpoints)
{
    auto& map = platform::NetworkHostMap::shared();
    for (const auto& host : serviceHosts())
        if (const auto port = endpoints.ports.*host.backendPort; port != 0)
            map.mapHost(host.host, host.port, port);
    if (!endpoints.caFile.empty())
        map.setTrustedCertificateFile(endpoints.caFile.string());
}

BackendDescriptionResult readBackendDescription(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        return { std::nullopt, "cannot read " + file.string() };
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return { std::nullopt, file.string() + " is not a JSON object" };
    BackendEndpoints endpoints;
    for (const auto& [key, port] : portKeys) {
        const auto value = json.find(key);
        if (value == json.end() || !value->is_number_integer() || value->get<long>() <= 0 || value->get<long>() > 65535)
            return { std::nullopt, std::string(file.string() + ": \"") + key + "\" must be a port number" };
        endpoints.ports.*port = static_cast<uint16_t>(value->get<long>());
    }
    for (const auto& [key, port] : optionalPortKeys) {
        const auto value = json.find(key);
        if (value == json.end())
            continue;
        if (!value->is_number_integer() || value->get<long>() <= 0 || value->get<long>() > 65535)
            return { std::nullopt, std::string(file.string() + ": \"") + key + "\" must be a port number" };
        endpoints.ports.*port = static_cast<uint16_t>(value->get<long>());
    }
    if (const auto ca = json.find("caFile"); ca != json.end()) {
        if (!ca->is_string())
            return { std::nullopt, file.string() + ": \"caFile\" must be a path" };
        endpoints.caFile = ca->get<std::string>();
    }
    return { endpoints, {} };
}

} // namespace sim
