// Where the phone's service names lead, and the description of a back-end running apart.

#include "sim/ServiceHosts.h"

#include "Common/net/ServiceConfig.h"
#include "backend/core/PublicUrl.h"
#include "platform/net/NSURL.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sim {
namespace {

// The eleven required ports as a fragment of JSON members. The tests splice it between braces and
// add optional members after it.
const char* allPorts = R"("delivery": 18080, "gateway": 18081, "fieldTools": 18082, "update": 18083, "updateTls": 18443,
    "push": 2000, "control": 18090, "account": 18084, "accountTls": 18444, "monitor": 18085, "retailerPages": 18086)";

// Writes description files into a temporary directory. TearDown resets the shared host map so one
// test's mappings do not carry over to the next.
class ServiceHostsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::NetworkHostMap::shared().resetForTesting(); }

    std::filesystem::path write(const std::string& text)
    {
        // A counter gives each file a new name (backend-1.json, backend-2.json, and so on), so no
        // test overwrites a file it has already written.
        const auto path = directory_.path() / ("backend-" + std::to_string(++files_) + ".json");
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before it is read.
        std::ofstream(path) << text;
        return path;
    }

    TemporaryDirectory directory_;
    int files_ = 0;
};

TEST_F(ServiceHostsTest, ADescriptionGivesEveryPortAndTheCertificateAuthority)
{
    const auto described = readBackendDescription(write(std::string("{") + allPorts + R"(, "caFile": "/x/ca.pem"})"));
    ASSERT_TRUE(described.endpoints) << described.error;
    EXPECT_EQ(described.endpoints->ports.delivery, 18080);
    EXPECT_EQ(described.endpoints->ports.accountTls, 18444);
    EXPECT_EQ(described.endpoints->ports.monitor, 18085);
    EXPECT_EQ(described.endpoints->ports.retailerPages, 18086);
    EXPECT_EQ(described.endpoints->caFile, "/x/ca.pem");
    // An analytics port that is left out reads as 0 instead of failing the description.
    EXPECT_EQ(described.endpoints->ports.analyticsData, 0) << "the analytics ports may be left out";

    const auto withAnalytics = readBackendDescription(
        write(std::string("{") + allPorts + R"(, "analyticsStrategy": 18087, "analyticsData": 18088})"));
    ASSERT_TRUE(withAnalytics.endpoints) << withAnalytics.error;
    EXPECT_EQ(withAnalytics.endpoints->ports.analyticsStrategy, 18087);
    EXPECT_EQ(withAnalytics.endpoints->ports.analyticsData, 18088);
    // natterStats is optional too, and reads as 0 when absent.
    EXPECT_EQ(withAnalytics.endpoints->ports.natterStats, 0) << "the Natter statistics port may be left out";

    const auto withNatterStats
        = readBackendDescription(write(std::string("{") + allPorts + R"(, "natterStats": 18089})"));
    ASSERT_TRUE(withNatterStats.endpoints) << withNatterStats.error;
    EXPECT_EQ(withNatterStats.endpoints->ports.natterStats, 18089);
}

TEST_F(ServiceHostsTest, ABadDescriptionSaysWhatIsWrong)
{
    struct Case {
        const char* name;
        std::string text;
        const char* mentions;
    };
    // Each bad text must produce no endpoints and an error that names the fault or the member at
    // fault.
    const Case cases[] = {
        { "not JSON", "{\"delivery\": ", "not a JSON object" },
        { "an array", "[1, 2]", "not a JSON object" },
        { "a port missing", R"({"delivery": 18080})", "\"gateway\"" },
        { "a port as text", std::string("{") + allPorts + R"(, "delivery": "18080"})", "\"delivery\"" },
        { "a port out of range", std::string("{") + allPorts + R"(, "push": 70000})", "\"push\"" },
        { "port zero", std::string("{") + allPorts + R"(, "monitor": 0})", "\"monitor\"" },
        { "no retailer pages", R"({"delivery": 18080, "gateway": 18081, "fieldTools": 18082, "update": 18083,
            "updateTls": 18443, "push": 2000, "control": 18090, "account": 18084, "accountTls": 18444, "monitor": 18085})",
            "\"retailerPages\"" },
        { "an analytics port as text", std::string("{") + allPorts + R"(, "analyticsData": "18088"})",
            "\"analyticsData\"" },
        { "the Natter statistics port out of range", std::string("{") + allPorts + R"(, "natterStats": 0})",
            "\"natterStats\"" },
        { "a CA file that is no path", std::string("{") + allPorts + R"(, "caFile": 5})", "\"caFile\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto described = readBackendDescription(write(c.text));
        EXPECT_FALSE(described.endpoints);
        EXPECT_NE(described.error.find(c.mentions), std::string::npos) << described.error;
    }
    // A file that does not exist fails with "cannot read" instead of a parse error.
    const auto missing = readBackendDescription(directory_.path() / "none.json");
    EXPECT_FALSE(missing.endpoints);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos);
}

TEST_F(ServiceHostsTest, EveryServiceNameLeadsToItsBackendPort)
{
    BackendEndpoints endpoints;
    // The eleven ports are assigned in declaration order: delivery 1001, gateway 1002, fieldTools
    // 1003, update 1004, updateTls 1005, push 1006, control 1007, account 1008, accountTls 1009,
    // monitor 1010, retailerPages 1011. Only members outside that initializer are set one by one.
    endpoints.ports = { 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011 };
    endpoints.ports.analyticsStrategy = 1012;
    endpoints.ports.analyticsData = 1013;
    endpoints.ports.kwOpen = 1014;
    endpoints.ports.kwOpenTls = 1015;
    endpoints.ports.natterOpenTls = 1016;
    endpoints.ports.natterStats = 1017;
    mapServiceHosts(endpoints);
    auto& hosts = platform::NetworkHostMap::shared();
    // Each lookup gives a host and the port the phone dials, and expects the loopback port of the
    // back-end service behind it.
    EXPECT_EQ(hosts.loopbackPortForHost("mastrategy.fieldlark.test", 80), 1012);
    EXPECT_EQ(hosts.loopbackPortForHost("madata.fieldlark.test", 80), 1013);
    EXPECT_EQ(hosts.loopbackPortForHost("kwconnect.fieldlark.test", 80), 1014);
    EXPECT_EQ(hosts.loopbackPortForHost("kwopenapi.fieldlark.test", 443), 1015);
    // One host leads to two services: port 443 to accountTls (1009) and port 80 to account (1008).
    EXPECT_EQ(hosts.loopbackPortForHost("account.fieldlark.test", 443), 1009);
    EXPECT_EQ(hosts.loopbackPortForHost("account.fieldlark.test", 80), 1008);
    EXPECT_EQ(hosts.loopbackPortForHost("delivery.fieldlark.test", 80), 1001);
    EXPECT_EQ(hosts.loopbackPortForHost("gateway.fieldlark.test", 80), 1002);
    EXPECT_EQ(hosts.loopbackPortForHost("fieldtools.fieldlark.test", 80), 1003);
    EXPECT_EQ(hosts.loopbackPortForHost("update.fieldlark.test", 443), 1005);
    EXPECT_EQ(hosts.loopbackPortForHost("push.fieldlark.test", 2000), 1006);
    EXPECT_EQ(hosts.loopbackPortForHost("natteropen.fieldlark.test", 443), 1016);
    EXPECT_EQ(hosts.loopbackPortForHost("natterstat.fieldlark.test", 80), 1017);
    // The application's page addresses, compiled in, reach the retailer pages.
    const auto config = ServiceConfig::defaults();
    for (const auto page : { ServiceConfig::Page::Credit, ServiceConfig::Page::Wallet, ServiceConfig::Page::Download,
             ServiceConfig::Page::Recharge, ServiceConfig::Page::OrderList }) {
        // The compiled-in page addresses are parsed as the phone would. An address without a port
        // counts as port 80.
        const auto url = platform::NSURL::URLWithString(config.pageURL(page));
        ASSERT_TRUE(url && url->host());
        SCOPED_TRACE(*url->host());
        EXPECT_EQ(hosts.loopbackPortForHost(*url->host(), url->port().value_or(80)), 1011);
    }
    for (const auto& host : serviceHosts()) {
        SCOPED_TRACE(host.host + ":" + std::to_string(host.port));
        // backendPort is a pointer to a member of the ports struct, so .* reads the very port that
        // the table entry names.
        EXPECT_EQ(hosts.loopbackPortForHost(host.host, host.port), endpoints.ports.*host.backendPort);
    }
    // The public hosts the back-end names in what it hands out (links, pictures, pages) lead to
    // the services that serve them.
    EXPECT_EQ(hosts.loopbackPortForHost(backend::kDeliveryPublicHost, 80), 1001);
    EXPECT_EQ(hosts.loopbackPortForHost(backend::kAccountPagesPublicHost, 80), 1011);
}

} // namespace
} // namespace sim
