// A crash asked for through the control API ends the real application; its next start uploads the
// report to the embedded back-end.

#include "tests/sim/SimulatorFixture.h"

#include "sim/ApplicationChoice.h"

namespace sim::testing {
namespace {

using nlohmann::json;

class SimulatorCrashTest : public SimulatorFixture {
protected:
    bool useStandInApplication() const override { return false; }

    // Answers the recorded requests oldest first, as the polling below takes back() for the
    // newest, or an empty array when the reply has no "requests" member.
    json crashUploads()
    {
        return call("GET", "/api/backend/requests?path=/crash/ios/handleException")
            .json.value("requests", json::array());
    }
};

TEST_F(SimulatorCrashTest, ACrashEndsTheApplicationAndTheNextLaunchUploadsTheReport)
{
    if (!hasFieldlarkApplication())
        GTEST_SKIP() << "the application is not built into the simulator";
    // Waiting for the login text makes sure the application is running before it is asked to
    // crash.
    ASSERT_TRUE(screenWhen([](const json& s) { return findText(s, "登录") != nullptr; }, 30)) << "the login screen";
    EXPECT_TRUE(crashUploads().empty());

    // A reason that is not a string is refused before anything happens, so the application still
    // runs for the next request.
    EXPECT_EQ(post("/api/app", { { "action", "crash" }, { "reason", 42 } }).status, 400);
    ASSERT_EQ(post("/api/app", { { "action", "crash" }, { "reason", "按钮点击越界" } }).status, 200);
    const auto ended = screen();
    EXPECT_EQ(ended["application"]["state"], "notRunning") << ended["application"].dump();
    EXPECT_EQ(ended["application"]["front"], nullptr) << "the home screen shows";
    // Once the application has ended, another crash request finds nothing to act on and gets 409.
    EXPECT_EQ(post("/api/app", { { "action", "crash" } }).status, 409) << "nothing runs to crash";

    ASSERT_EQ(post("/api/app", { { "action", "launch" } }).status, 200);
    std::optional<json> upload;
    // Each crashUploads call turns the main loop inside call, so the relaunched application keeps
    // running while this loop polls.
    const double deadline = platform::RunLoop::main().monotonicNow() + 30;
    while (!upload && platform::RunLoop::main().monotonicNow() < deadline) {
        const auto uploads = crashUploads();
        // A status of 0, also the default when the field is missing, means the back-end has not
        // yet answered that upload, so polling continues.
        if (!uploads.empty() && uploads.back().value("status", 0) != 0)
            upload = uploads.back();
    }
    ASSERT_TRUE(upload) << "the report reached the field-tools service";
    // Exactly one upload shows the report is sent once and not again.
    EXPECT_EQ(crashUploads().size(), 1u);
    const std::string body = upload->value("rawBody", "");
    // The reason given at the crash request reappears in the report body.
    EXPECT_NE(body.find(" Exception name：NSGenericException\n Exception reason：按钮点击越界\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("&deviceScreen=320_568"), std::string::npos) << body;
}

} // namespace
} // namespace sim::testing

namespace sim::testing {
namespace {

// The simulator's own test application installs no exception handler: a crash still ends only it.
class SimulatorStandInCrashTest : public SimulatorFixture { };

TEST_F(SimulatorStandInCrashTest, AnApplicationWithoutAHandlerEndsAloneAndLaunchesAgain)
{
    ASSERT_EQ(post("/api/app", { { "action", "crash" }, { "reason", "no handler" } }).status, 200);
    EXPECT_EQ(screen()["application"]["state"], "notRunning");
    ASSERT_EQ(post("/api/app", { { "action", "launch" } }).status, 200);
    EXPECT_EQ(screen()["application"]["state"], "active");
}

} // namespace
} // namespace sim::testing
