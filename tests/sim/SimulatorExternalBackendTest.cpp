// The simulator with a fieldlark-backend running apart, named by a description file.

#include "tests/sim/SimulatorFixture.h"

#include "backend/core/BackendServer.h"
#include "platform/net/NetworkHostMap.h"
#include "sim/StandInApplication.h"

#include <fstream>

namespace sim::testing {
namespace {

// Starts its own back-end before the simulator and writes its ports and CA file to a description
// file that the simulator's options point to.
class SimulatorExternalBackendTest : public SimulatorFixture {
protected:
    // Called from startSimulator before Simulator::start; when the back-end fails, ASSERT_FALSE
    // returns early and the options get no description.
    void configure(Simulator::Options& options) override
    {
        backend::BackendServer::Options backendOptions;
        // The back-end's data sits in the test's directory beside the device directory, not inside
        // it.
        backendOptions.dataDir = directory_.path() / "backend";
        backend_ = std::make_unique<backend::BackendServer>(backendOptions);
        auto error = backend_->start();
        ASSERT_FALSE(error.has_value()) << error->message;
        const auto ports = backend_->ports();
        const nlohmann::json description = { { "delivery", ports.delivery }, { "gateway", ports.gateway },
            { "fieldTools", ports.fieldTools }, { "update", ports.update }, { "updateTls", ports.updateTls },
            { "push", ports.push }, { "control", ports.control }, { "account", ports.account },
            { "accountTls", ports.accountTls }, { "monitor", ports.monitor }, { "retailerPages", ports.retailerPages },
            { "caFile", backend_->caFile().string() } };
        const auto file = directory_.path() / "backend.json";
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the simulator reads it.
        std::ofstream(file) << description.dump();
        options.backendDescription = file;
    }

    // Ends the simulator before the back-end it uses, then clears the shared host map so later
    // tests do not inherit these ports.
    void TearDown() override
    {
        SimulatorFixture::TearDown();
        backend_.reset();
        platform::NetworkHostMap::shared().resetForTesting();
    }

    std::unique_ptr<backend::BackendServer> backend_;
};

TEST_F(SimulatorExternalBackendTest, ThePhoneReachesTheBackendTheFileNames)
{
    ASSERT_TRUE(simulator_);
    EXPECT_EQ(simulator_->backend(), nullptr) << "no back-end of its own";
    auto& hosts = platform::NetworkHostMap::shared();
    // Plain and TLS host ports map to the matching back-end ports from the description.
    EXPECT_EQ(hosts.loopbackPortForHost("delivery.fieldlark.test", 80), backend_->ports().delivery);
    EXPECT_EQ(hosts.loopbackPortForHost("account.fieldlark.test", 443), backend_->ports().accountTls);
    EXPECT_EQ(hosts.trustedCertificateFile(), backend_->caFile().string());
    EXPECT_TRUE(findText(screen(), StandInTitle)) << "the phone runs as before";
    const auto requests = call("GET", "/api/backend/requests");
    // Without an embedded back-end, the request log answers 404 with an error that names the
    // control port.
    EXPECT_EQ(requests.status, 404);
    EXPECT_NE(requests.json.value("error", "").find("control port"), std::string::npos);
}

// Uses no fixture: a description with only delivery must stop the start, and the error names the
// missing gateway key.
TEST(SimulatorStartTest, ABrokenBackendDescriptionStopsTheStartWithItsReason)
{
    TemporaryDirectory directory;
    const auto file = directory.path() / "backend.json";
    std::ofstream(file) << R"({"delivery": 1})";
    Simulator::Options options;
    options.port = 0;
    options.deviceDirectory = directory.path() / "device";
    options.standInApplication = true;
    options.backendDescription = file;
    auto started = Simulator::start(options);
    ASSERT_FALSE(started.hasValue());
    EXPECT_NE(started.error().localizedDescription().find("\"gateway\""), std::string::npos)
        << started.error().localizedDescription();
}

} // namespace
} // namespace sim::testing
