// `fieldlark --delivery-pickup`: the switch of the application's delivery and pickup feature is
// written into the device's configuration file at every start, keeping what else the file holds;
// a start without the flag switches the feature off again.

#include "tests/sim/SimulatorFixture.h"

#include "Common/net/ServiceConfig.h"

#include <fstream>
#include <sstream>

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorTaskSwitchTest : public SimulatorFixture, public ::testing::WithParamInterface<bool> {
protected:
    void configure(Simulator::Options& options) override
    {
        // A person's own overrides, and the opposite switch, left by an earlier start.
        std::filesystem::create_directories(options.deviceDirectory);
        std::ofstream(options.deviceDirectory / ServiceConfig::configFileName) << json {
            { "hosts", { { "promotion", "http://127.0.0.1:9" } } },
            { "developer", { { "deliveryAndPickup", !GetParam() }, { "other", 1 } } }
        }.dump();
        options.deliveryAndPickup = GetParam();
    }

    json configuration() const
    {
        std::ifstream in(directory_.path() / "device" / ServiceConfig::configFileName);
        std::stringstream text;
        text << in.rdbuf();
        return json::parse(text.str(), nullptr, false);
    }
};

TEST_P(SimulatorTaskSwitchTest, TheStartWritesTheSwitchAndKeepsTheRest)
{
    const auto written = configuration();
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["developer"]["deliveryAndPickup"], GetParam());
    EXPECT_EQ(written["developer"]["other"], 1);
    EXPECT_EQ(written["hosts"]["promotion"], "http://127.0.0.1:9");
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, SimulatorTaskSwitchTest, ::testing::Bool());

} // namespace
} // namespace sim::testing
