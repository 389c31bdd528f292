// The control API end to end: a simulator with its own back-end, driven only through HTTP, as a
// script or the page drives it.

#include "counterparts/kw/KWApplication.h"
#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "counterparts/mall/ShoppingApplication.h"
#include "counterparts/natter/NatterApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/sim/SimulatorFixture.h"

#include "sim/KWDemoApplication.h"
#include "sim/NatterDemoApplication.h"

#include "sim/ScreenStreamReader.h"
#include "sim/StandInApplication.h"
#include "sim/StandInList.h"

#include "harness/HangGuard.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sim::testing {
namespace {

using nlohmann::json;

using SimulatorControlTest = SimulatorFixture;

// Gives the view id of a node found in the screen JSON, or 0 for a null node. The tests treat 0 as
// "not found" and assert against it before they use the id.
std::uint64_t idOf(const json* node) { return node ? (*node)["id"].get<std::uint64_t>() : 0; }

// Finds a text field by its placeholder rather than by its text, because the text changes as the
// test types into the field.
const json* findPlaceholder(const json& screen, const std::string& placeholder)
{
    return findInScreen(screen, [&](const json& node) { return node.value("placeholder", "") == placeholder; });
}

TEST_F(SimulatorControlTest, TypingIntoAFieldAndTappingAButtonChangeTheScreen)
{
    auto before = screen();
    ASSERT_TRUE(findText(before, StandInTitle)) << "the navigation bar shows the screen's title";
    const auto* field = findPlaceholder(before, "名字");
    ASSERT_TRUE(field);
    const auto fieldId = idOf(field);
    EXPECT_EQ((*field)["class"], "UITextField");
    // The screen JSON carries null under "keyboard" when no keyboard is up, so the test compares
    // against nullptr.
    EXPECT_EQ(before["keyboard"], nullptr);

    EXPECT_EQ(post("/api/tap", { { "id", fieldId } }).status, 200);
    auto focused = screen();
    EXPECT_NE(focused["keyboard"], nullptr) << "a tap on a field brings up the keyboard";
    EXPECT_EQ(post("/api/type", { { "text", "小李" } }).status, 200);
    EXPECT_EQ(post("/api/type", { { "text", "x" } }).status, 200);
    // A delete of 1 removes the "x" typed just before it. The field is then back to "小李" alone.
    EXPECT_EQ(post("/api/type", { { "delete", 1 } }).status, 200);
    EXPECT_TRUE(findText(screen(), "小李")) << "the field shows what was typed, less what was erased";

    const auto reply = post("/api/tap", { { "text", "问候" } });
    EXPECT_EQ(reply.status, 200);
    // The tap's reply reports "settled" as true, so the greeting can be read from the very next
    // screen with no waiting.
    EXPECT_EQ(reply.json["ok"], true);
    EXPECT_EQ(reply.json["settled"], true);
    auto after = screen();
    EXPECT_TRUE(findText(after, "你好，小李！"));
    EXPECT_EQ(after["keyboard"], nullptr) << "the greeting ends editing";
    // The label now found by "小李" must carry the id the field had before the tap. This shows that
    // a view's id does not change when the screen is drawn again.
    EXPECT_EQ(idOf(findText(after, "小李")), fieldId) << "a view keeps its id while it lives";
}

// Passing an id to /api/type focuses that view before it types, so the test needs no separate tap.
// The "\n" then acts as the return key and gives the same greeting as the button.
TEST_F(SimulatorControlTest, TypingWithAnIdFocusesTheViewFirst)
{
    const auto fieldId = idOf(findPlaceholder(screen(), "名字"));
    ASSERT_NE(fieldId, 0u);
    EXPECT_EQ(post("/api/type", { { "id", fieldId }, { "text", "老王" } }).status, 200);
    auto typed = screen();
    const auto* field = findText(typed, "老王");
    ASSERT_TRUE(field);
    // value("firstResponder", false) reads an absent key as false. The check therefore passes only
    // when the screen marks the field explicitly.
    EXPECT_EQ(field->value("firstResponder", false), true);
    EXPECT_EQ(post("/api/type", { { "text", "\n" } }).status, 200) << "the return key greets";
    EXPECT_TRUE(findText(screen(), "你好，老王！"));
}

// Each case opens the same alert and closes it a different way. Both cases start from the same
// screen, so they depend on the first case leaving no alert behind.
TEST_F(SimulatorControlTest, AnAlertShowsWithItsButtonsAndClosesByIndexOrTitle)
{
    struct Case {
        const char* name;
        json choice;
    };
    const Case cases[] = {
        { "by index", { { "button", 0 } } },
        { "by title", { { "title", "确定" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing has been typed, so the greeting button shows the "请输入名字" alert instead of a
        // greeting.
        ASSERT_EQ(post("/api/tap", { { "text", "问候" } }).status, 200);
        auto shown = screen();
        ASSERT_TRUE(shown["alert"].is_object());
        EXPECT_EQ(shown["alert"]["title"], "提示");
        EXPECT_EQ(shown["alert"]["message"], "请输入名字");
        EXPECT_EQ(shown["alert"]["buttons"], json::array({ "确定" }));
        // The alert is also part of the view tree. Its message can be found as ordinary text, and
        // it must disappear when the alert closes.
        EXPECT_TRUE(findText(shown, "请输入名字")) << "the alert's box is drawn from the view tree";
        EXPECT_EQ(post("/api/alert", c.choice).status, 200);
        auto closed = screen();
        EXPECT_EQ(closed["alert"], nullptr);
        EXPECT_FALSE(findText(closed, "请输入名字"));
    }
}

// Sorts bad requests into three groups. 400 is for a body of the wrong shape or type, 404 for a
// target that does not exist, and 409 for a request that is well formed but does not fit the
// phone's present state. Every reply must also carry ok false and a non-empty error text.
TEST_F(SimulatorControlTest, BadRequestsGetAClearErrorAndLeaveThePhoneAsItWas)
{
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        int status;
    };
    const Case cases[] = {
        { "body not JSON", "/api/tap", "{\"id\": ", 400 },
        { "body not an object", "/api/tap", "[1, 2]", 400 },
        { "tap without a target", "/api/tap", "{}", 400 },
        { "tap on an unknown id", "/api/tap", R"({"id": 999999})", 404 },
        { "tap with an id of the wrong type", "/api/tap", R"({"id": "3"})", 400 },
        { "tap on a text nobody shows", "/api/tap", R"({"text": "没有这个"})", 404 },
        { "tap at a point off the screen", "/api/tap", R"({"x": 900, "y": 900})", 409 },
        { "typing with nothing focused", "/api/type", R"({"text": "abc"})", 409 },
        { "typing a number", "/api/type", R"({"text": 5})", 400 },
        { "erasing a negative count", "/api/type", R"({"delete": -1})", 400 },
        { "an alert button with no alert", "/api/alert", R"({"button": 0})", 409 },
        { "an alert button that is no index", "/api/alert", R"({"button": 1.5})", 400 },
        { "an unknown life-cycle action", "/api/app", R"({"action": "explode"})", 400 },
        { "an application not installed", "/api/app", R"({"action": "launch", "bundleIdentifier": "no.such.app"})",
            404 },
        { "a URL nobody opens", "/api/openurl", R"({"url": "nobody-knows-this://x"})", 409 },
        { "a URL that is no text", "/api/openurl", R"({"url": 7})", 400 },
        { "a pull with no list on screen", "/api/pull", R"({"direction": "down"})", 404 },
        { "a pull sideways", "/api/pull", R"({"direction": "left"})", 400 },
        { "a scroll without an id", "/api/scroll", R"({"dy": 10})", 400 },
        { "a drag without a start", "/api/drag", R"({"dy": 10})", 400 },
        { "a pinch without a scale", "/api/pinch", R"({"x": 160, "y": 300})", 400 },
        { "a pinch by a scale that is not positive", "/api/pinch", R"({"x": 160, "y": 300, "scale": -2})", 400 },
        { "a pinch with neither view nor point", "/api/pinch", R"({"scale": 2})", 400 },
        { "a pinch where nothing zooms", "/api/pinch", R"({"x": 160, "y": 300, "scale": 2})", 409 },
    };
    // Reads the screen once before all the cases and once after them. If any case changed the
    // windows or the application, the test fails, even when every single reply looked right.
    const auto before = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // call sends the body as raw text, unlike post, which takes JSON. This lets cases send
        // bodies that are not valid JSON.
        const auto reply = call("POST", c.path, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json["ok"], false);
        EXPECT_TRUE(reply.json["error"].is_string() && !reply.json["error"].get<std::string>().empty());
    }
    auto after = screen();
    EXPECT_EQ(after["windows"], before["windows"]);
    EXPECT_EQ(after["application"], before["application"]);
}

// A label exists but cannot scroll. Both requests are well formed, so they are refused with 409,
// not the 404 an unknown id gets.
TEST_F(SimulatorControlTest, TheScrollAndPullRequestsRefuseAViewThatDoesNotScroll)
{
    const auto labelId = idOf(findText(screen(), StandInTitle));
    ASSERT_NE(labelId, 0u);
    EXPECT_EQ(post("/api/scroll", { { "id", labelId }, { "dy", -40 } }).status, 409);
    EXPECT_EQ(post("/api/pull", { { "id", labelId }, { "direction", "down" } }).status, 409);
}

// Walks the application's life cycle. Background hides its windows behind the home screen,
// foreground brings back the same process, and terminate followed by launch starts a fresh process
// with an empty field.
TEST_F(SimulatorControlTest, TheHomeControlSendsTheApplicationAwayAndBackWithItsScreen)
{
    EXPECT_EQ(post("/api/type", { { "id", idOf(findPlaceholder(screen(), "名字")) }, { "text", "阿明" } }).status, 200);
    auto active = screen();
    EXPECT_EQ(active["application"]["state"], "active");
    // Keeps the id of the label showing "阿明". After foreground, it proves the view is the same
    // object and was not rebuilt.
    const auto fieldId = idOf(findText(active, "阿明"));

    ASSERT_EQ(post("/api/app", { { "action", "background" } }).status, 200);
    auto home = screen();
    EXPECT_EQ(home["application"]["state"], "background");
    EXPECT_EQ(home["application"]["front"], nullptr);
    // In the background, "windows" is empty and "front" is null. The home screen's icons appear
    // under "home" instead.
    EXPECT_TRUE(home["windows"].empty()) << "the home screen shows instead of the application";
    // The application, then the shopping application, Natter, KW, Orchard, the KW browser,
    // "纳特接口" and "KW接口" the simulator installs beside it.
    ASSERT_EQ(home["home"].size(), 8u);
    // The index checks below follow the install order. Installing one more application at start
    // would shift every index after it.
    EXPECT_EQ(home["home"][0]["displayName"], StandInTitle);
    EXPECT_EQ(home["home"][1]["bundleIdentifier"], counterparts::ShoppingApplicationBundleIdentifier);
    EXPECT_EQ(home["home"][2]["bundleIdentifier"], counterparts::NatterBundleIdentifier);
    // Natter shows its own icon (a PNG from its bundle); the shopping application has none and
    // shows its first letter.
    ASSERT_TRUE(home["home"][2].contains("icon"));
    // The icon entry is a path on the control server, fetched like any other endpoint.
    const auto icon = call("GET", home["home"][2]["icon"].get<std::string>());
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.contentType, "image/png");
    EXPECT_FALSE(home["home"][1].contains("icon"));
    EXPECT_EQ(home["home"][3]["bundleIdentifier"], counterparts::KWBundleIdentifier);
    EXPECT_EQ(home["home"][4]["bundleIdentifier"], counterparts::OrchardBundleIdentifier);
    EXPECT_TRUE(home["home"][3].contains("icon"));
    EXPECT_EQ(home["home"][5]["bundleIdentifier"], counterparts::KWBrowserBundleIdentifier);
    EXPECT_EQ(home["home"][6]["bundleIdentifier"], NatterDemoBundleIdentifier);
    EXPECT_EQ(home["home"][7]["bundleIdentifier"], KWDemoBundleIdentifier);
    // While the application is in the background, a tap is refused with 409, a conflict with the
    // present state. A missing text in the foreground gets 404 instead.
    EXPECT_EQ(post("/api/tap", { { "text", "阿明" } }).status, 409);

    ASSERT_EQ(post("/api/app", { { "action", "foreground" } }).status, 200);
    auto back = screen();
    EXPECT_EQ(back["application"]["state"], "active");
    EXPECT_EQ(idOf(findText(back, "阿明")), fieldId) << "the same process, with its views and what was typed";

    ASSERT_EQ(post("/api/app", { { "action", "terminate" } }).status, 200);
    EXPECT_EQ(screen()["application"]["state"], "notRunning");
    ASSERT_EQ(post("/api/app", { { "action", "launch" } }).status, 200);
    auto relaunched = screen();
    EXPECT_EQ(relaunched["application"]["state"], "active");
    EXPECT_FALSE(findText(relaunched, "阿明")) << "a fresh process starts from an empty field";
    EXPECT_TRUE(findPlaceholder(relaunched, "名字"));
}

// A watcher thread holds the event stream open while this thread drives the phone. The first event
// shows that the stream opens with the whole screen, and a later event carrying the greeting shows
// that changes are pushed.
TEST_F(SimulatorControlTest, TheScreenStreamSendsTheScreenAndThenEachChange)
{
    std::atomic<int> events { 0 };
    std::atomic<bool> sawGreeting { false };
    const auto port = simulator_->port();
    std::thread watcher([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        ScreenStreamReader reader;
        client.Get("/api/events", [&](const char* data, size_t length) {
            // The stream's chunks do not line up with events. ScreenStreamReader collects the
            // bytes and calls back once for each complete screen.
            reader.append(data, length, [&](const std::string& screen) {
                ++events;
                if (screen.find("你好，小安！") != std::string::npos)
                    sawGreeting = true;
            });
            // Returning false from the content receiver ends the GET, so the watcher stops once it
            // has seen the greeting.
            return !sawGreeting;
        });
    });
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return events > 0; })) << "a page that opens gets the screen at once";
    EXPECT_EQ(post("/api/type", { { "id", idOf(findPlaceholder(screen(), "名字")) }, { "text", "小安" } }).status, 200);
    EXPECT_EQ(post("/api/tap", { { "text", "问候" } }).status, 200);
    EXPECT_TRUE(fieldlark::test::runUntil([&] { return sawGreeting.load(); }));
    // If the greeting never came, the watcher would still be blocked on the stream. Closing the
    // feed ends the stream so that join returns.
    if (!sawGreeting)
        simulator_->feed().close();
    watcher.join();
    // Expects at least two events: the screen sent on connect and the change carrying the
    // greeting.
    EXPECT_GE(events.load(), 2);
}

// Each asset and log endpoint must answer 200 with a non-empty body. Its content type must begin
// with the expected one, and the body must contain a marker text.
TEST_F(SimulatorControlTest, ThePageItsFontAndTheLogsAreServed)
{
    struct Case {
        const char* name;
        const char* path;
        const char* contentType;
        const char* contains;
    };
    const Case cases[] = {
        { "the page", "/", "text/html", "phone.js" },
        { "the script", "/phone.js", "text/javascript", "EventSource" },
        { "the style", "/phone.css", "text/css", "@font-face" },
        { "the font", "/font/phone.ttf", "font/ttf", "" },
        { "the application's log", "/api/log", "application/json", "\"lines\"" },
        { "the back-end's request log", "/api/backend/requests", "application/json", "\"requests\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = call("GET", c.path);
        EXPECT_EQ(reply.status, 200);
        // rfind(prefix, 0) == 0 is a starts-with test. It allows a suffix such as a charset after
        // the expected type.
        EXPECT_EQ(reply.contentType.rfind(c.contentType, 0), 0u) << reply.contentType;
        EXPECT_FALSE(reply.body.empty());
        EXPECT_NE(reply.body.find(c.contains), std::string::npos);
    }
    // An image id the server never handed out is answered with 404.
    EXPECT_EQ(call("GET", "/api/image/424242").status, 404);
}

// Takes the first image view on screen and follows the source path of its first draw operation.
// The bytes served there must start with the eight-byte PNG signature.
TEST_F(SimulatorControlTest, AnImageOnScreenIsServedAsPNG)
{
    const auto current = screen();
    const auto* imageView
        = findInScreen(current, [](const json& node) { return node.value("class", "") == "UIImageView"; });
    ASSERT_TRUE(imageView);
    ASSERT_TRUE((*imageView)["draw"].is_array() && !(*imageView)["draw"].empty());
    const auto& drawn = (*imageView)["draw"][0];
    EXPECT_EQ(drawn["op"], "image");
    // The draw operation gives the size in points, 40 by 40, and the scale separately as 2.
    EXPECT_EQ(drawn["size"], json::array({ 40.0, 40.0 }));
    EXPECT_EQ(drawn["scale"], 2.0);
    const auto reply = call("GET", drawn["src"].get<std::string>());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "image/png");
    EXPECT_EQ(reply.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Reading the image must leave the screen unchanged. The draw operation's src, which names the
    // image, stays the same.
    EXPECT_EQ(screen()["windows"], current["windows"]) << "the same image keeps its id";
}

// A second simulator on the first one's port must fail to start, and its error must name that
// port. The first simulator keeps answering.
TEST_F(SimulatorControlTest, ASecondSimulatorOnTheSamePortIsRefused)
{
    TemporaryDirectory other;
    Simulator::Options options;
    options.port = simulator_->port();
    options.deviceDirectory = other.path() / "device";
    options.standInApplication = true;
    auto second = Simulator::start(options);
    ASSERT_FALSE(second.hasValue()) << "two simulators would split the page's connections";
    EXPECT_NE(second.error().localizedDescription().find(std::to_string(simulator_->port())), std::string::npos);
    EXPECT_EQ(call("GET", "/api/screen").status, 200) << "the first one serves on";
}

// A refused start must not run its reset. The test sets reset on the second start and then checks
// that the first phone's "apps" directory is still there.
TEST_F(SimulatorControlTest, ASecondSimulatorOnTheSameDeviceDirectoryIsRefusedAndResetsNothing)
{
    const auto device = directory_.path() / "device";
    const auto sandboxes = device / "apps";
    ASSERT_TRUE(std::filesystem::exists(sandboxes));
    Simulator::Options options;
    // Port 0 lets the second start take any free port, so only the device directory can clash.
    options.port = 0;
    options.deviceDirectory = device;
    options.standInApplication = true;
    options.reset = true;
    auto second = Simulator::start(options);
    ASSERT_FALSE(second.hasValue()) << "two phones would write one sandbox";
    const std::string message = second.error().localizedDescription();
    EXPECT_NE(message.find(device.string()), std::string::npos) << message;
    EXPECT_NE(message.find("in use"), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::exists(sandboxes)) << "the refused one's reset wiped nothing";
    EXPECT_EQ(call("GET", "/api/screen").status, 200) << "the first one serves on";

    // Once the first has gone, the directory is free again.
    simulator_.reset();
    // The third start turns reset off. Proving the directory was released needs no wipe.
    options.reset = false;
    auto third = Simulator::start(options);
    ASSERT_TRUE(third.hasValue()) << third.error().localizedDescription();
}

// The simulator program run with `arguments` to its end: its exit status and what it printed.
struct ProgramOutcome {
    int exitStatus = -1;
    std::string output;
};

// Runs the program through the shell with stderr merged into stdout and reads until end of file.
// It returns nullopt only if popen fails.
std::optional<ProgramOutcome> runSimProgram(const std::string& arguments)
{
    // The arguments go into the shell command unquoted, so one string can carry several flags with
    // their values.
    const std::string command = std::string(FIELDLARK_SIM_PROGRAM) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    ProgramOutcome outcome;
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        outcome.output.append(buffer, got);
    // pclose waits for the program to end. WEXITSTATUS then takes the exit code out of the wait
    // status it returns.
    outcome.exitStatus = WEXITSTATUS(::pclose(pipe));
    return outcome;
}

// Each bad flag must make the program exit with status 2 and print a line naming the flag and what
// was wrong with it.
TEST(SimulatorProgramTest, ARefusedFlagIsNamed)
{
    static const struct {
        const char* arguments;
        const char* expected;
    } cases[] = {
        { "--bogus", "unknown flag --bogus" },
        { "--port", "--port needs a value" },
        { "--port 99999", "--port takes a port number" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto run = runSimProgram(c.arguments);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitStatus, 2);
        EXPECT_NE(run->output.find(c.expected), std::string::npos) << run->output;
    }
}

// Started as a person would, on an address beyond loopback: refused without --allow-remote, and
// with it the program starts and says that anyone on the network can drive the phone.
TEST(SimulatorProgramTest, AnAddressBeyondLoopbackNeedsAllowRemote)
{
    // The directory's name carries this process's pid, so concurrent runs do not share it. It is
    // removed first in case an earlier run left it behind.
    const auto directory
        = std::filesystem::temp_directory_path() / ("fieldlark-remote-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    const std::string program = FIELDLARK_SIM_PROGRAM;
    {
        const auto device = directory / "refused";
        const auto run = runSimProgram("--host 0.0.0.0 --port 0 --device-dir " + device.string());
        ASSERT_TRUE(run);
        // Binding beyond loopback without --allow-remote exits with 1, which differs from the 2 of
        // a bad flag. The device directory must not have been created.
        EXPECT_EQ(run->exitStatus, 1);
        EXPECT_NE(run->output.find("--allow-remote"), std::string::npos) << run->output;
        EXPECT_FALSE(std::filesystem::exists(device)) << "refused before anything was made";
    }
    {
        // The shell names the program's process first, so that the test can stop it.
        const std::string command = "sh -c '" + program + " --host 0.0.0.0 --allow-remote --port 0 --device-dir "
            + (directory / "remote").string() + " 2>&1 & echo pid $!; wait'";
        // sh starts the program in the background, prints its pid through $!, and waits. This lets
        // the test signal the program itself rather than the shell.
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        pid_t pid = 0;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            const std::string text = line;
            output += text;
            // The pid line comes from the shell, and atoi reads the number after "pid ".
            if (text.rfind("pid ", 0) == 0)
                pid = static_cast<pid_t>(std::atoi(text.c_str() + 4));
            // Reading stops at the "Press Ctrl-C" line because the program keeps running after it.
            // Without the break, fgets would block until the program ended.
            if (text.find("Press Ctrl-C") != std::string::npos)
                break;
        }
        EXPECT_NE(output.find("WARNING: listening on 0.0.0.0: anyone on the network can drive the phone"),
            std::string::npos)
            << output;
        EXPECT_NE(output.find("the phone is at"), std::string::npos) << output;
        // SIGTERM goes to the program. The loop after it drains the rest of the output, which must
        // contain the stopping message, and reaches end of file once the shell's wait returns.
        if (pid > 0)
            ::kill(pid, SIGTERM);
        while (std::fgets(line, sizeof line, pipe))
            output += line;
        ::pclose(pipe);
        // The pid is checked only after the pipe is closed, so a missing pid still leaves no open
        // pipe behind.
        ASSERT_GT(pid, 0) << output;
        EXPECT_NE(output.find("fieldlark: stopping"), std::string::npos) << output;
    }
    // The directory is removed again at the end. If an assertion returned early, the removal at
    // the start of the next run clears it.
    std::filesystem::remove_all(directory);
}

// Destroys the simulator while the event stream and a tap are both in flight. The stream must end,
// and the tap must either be answered 200 or have its connection cut. Neither may run past the
// hang guard.
TEST_F(SimulatorControlTest, GoingAwayEndsTheStreamAndAnswersOrDropsTheCallsInFlight)
{
    const auto port = simulator_->port();
    std::atomic<bool> streaming { false };
    // The stream runs on its own thread and sets `streaming` on its first bytes. The tap is sent
    // only after that.
    auto stream = std::async(std::launch::async, [port, &streaming] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120);
        client.Get("/api/events", [&](const char*, size_t) {
            streaming = true;
            return true;
        });
    });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return streaming.load(); }));
    // Neither call is served before the simulator goes: this thread is the main loop's and it
    // does not turn until the destructor turns it.
    auto tap = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120);
        auto result = client.Post("/api/tap", R"({"text": "列表"})", "application/json");
        // A result of -1 stands for no HTTP result, meaning the connection was cut.
        return result ? result->status : -1;
    });
    // Per the comment above, the main loop turns only inside the destructor. The tap is therefore
    // either served there or dropped.
    simulator_.reset();
    ASSERT_EQ(stream.wait_for(fieldlark::test::kHangGuard), std::future_status::ready)
        << "the stream ends with the simulator";
    ASSERT_EQ(tap.wait_for(fieldlark::test::kHangGuard), std::future_status::ready)
        << "the call is answered or cut off";
    const int status = tap.get();
    // Both outcomes are allowed because either can happen when the simulator is torn down.
    EXPECT_TRUE(status == 200 || status == -1) << status;
}

// Each case breaks one of the control API's request checks. It sends a Host other than the
// simulator's own loopback name and port, an Origin other than the page's own, or a POST body not
// declared as JSON. The reply must be 403 or 415 with an error naming the header or type at fault.
// Every POST carries a background action, so an accepted one would show up in the state check
// after the loop.
TEST_F(SimulatorControlTest, RequestsFromOtherSitesAreRefusedWithAReasonAndChangeNothing)
{
    const std::string own = "127.0.0.1:" + std::to_string(simulator_->port());
    const std::string background = R"({"action": "background"})";
    const struct {
        const char* name;
        const char* method;
        const char* path;
        std::string contentType;
        httplib::Headers headers;
        int status;
        const char* reason;
    } cases[] = {
        { "a rebound name", "POST", "/api/app", "application/json",
            { { "Host", "attacker.example:" + std::to_string(simulator_->port()) } }, 403, "Host" },
        { "a foreign name reading the request log", "GET", "/api/backend/requests", "",
            { { "Host", "attacker.example" } }, 403, "Host" },
        { "loopback on another port", "POST", "/api/app", "application/json", { { "Host", "127.0.0.1:1" } }, 403,
            "Host" },
        { "another site's page", "POST", "/api/app", "application/json", { { "Origin", "http://evil.example" } }, 403,
            "page" },
        { "another loopback page", "POST", "/api/app", "application/json", { { "Origin", "http://127.0.0.1:1" } }, 403,
            "page" },
        { "an opaque origin", "POST", "/api/app", "application/json", { { "Origin", "null" } }, 403, "page" },
        { "JSON sent as text", "POST", "/api/app", "text/plain", {}, 415, "application/json" },
        { "JSON sent as a form", "POST", "/api/app", "application/x-www-form-urlencoded", {}, 415, "application/json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GET cases send no body and POST cases send the background action. The content type is
        // passed as given, even when it is empty.
        const auto reply = callWithHeaders(c.method, c.path, c.method == std::string("POST") ? background : "",
            c.contentType, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        ASSERT_TRUE(reply.json.is_object()) << reply.body;
        // value("ok", true) defaults to true, so a reply without "ok" fails this check.
        EXPECT_EQ(reply.json.value("ok", true), false);
        EXPECT_NE(reply.json.value("error", "").find(c.reason), std::string::npos) << reply.body;
    }
    EXPECT_EQ(screen()["application"]["state"], "active") << "no refused call sent the application away";

    // The page's own requests, under each loopback name, are served.
    const std::string port = std::to_string(simulator_->port());
    const httplib::Headers ownHeaders[] = {
        { { "Origin", "http://" + own } },
        { { "Host", "localhost:" + port }, { "Origin", "http://localhost:" + port } },
    };
    for (const auto& headers : ownHeaders) {
        const auto reply = callWithHeaders("POST", "/api/app", R"({"action": "foreground"})",
            "application/json; charset=utf-8", headers);
        EXPECT_EQ(reply.status, 200) << reply.body;
    }
}

TEST_F(SimulatorControlTest, AnAddressBeyondLoopbackIsRefusedWithoutAllowRemote)
{
    Simulator::Options options;
    options.host = "0.0.0.0";
    options.port = 0;
    options.deviceDirectory = directory_.path() / "elsewhere";
    auto started = Simulator::start(options);
    ASSERT_FALSE(started.hasValue());
    EXPECT_NE(started.error().localizedDescription().find("--allow-remote"), std::string::npos)
        << started.error().localizedDescription();
    EXPECT_FALSE(std::filesystem::exists(options.deviceDirectory)) << "refused before anything was made";
}

// No application claims this https address, so it is answered 200 and given to the system's
// handlers. The unknown scheme among the bad requests gets 409 instead.
TEST_F(SimulatorControlTest, AURLOfNoApplicationGoesToTheSystemHandlers)
{
    const auto reply = post("/api/openurl", { { "url", "https://www.fieldlark.test/help" } });
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(screen()["application"]["state"], "active")
        << "the browser records the address and the application stays";
}

// The stand-in's list, opened through its navigation bar: a transition, then a table.
class SimulatorListTest : public SimulatorFixture {
protected:
    // Each test starts on the list. Setup taps the list's title in the navigation bar, finds the
    // table once the push has settled, and keeps the table's id.
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        ASSERT_EQ(post("/api/tap", { { "text", StandInListTitle } }).status, 200);
        const auto shown = screen();
        const auto* table
            = findInScreen(shown, [](const json& node) { return node.value("class", "") == "UITableView"; });
        ASSERT_TRUE(table) << "the list is on screen once the push has settled";
        tableId_ = idOf(table);
    }

    // Reads the table's vertical content offset from a fresh screen. It returns -1e9 when no view
    // has the kept id.
    double offsetY()
    {
        const auto current = screen();
        const auto* table = findInScreen(current, [&](const json& node) { return node.value("id", 0ull) == tableId_; });
        return table ? (*table)["scroll"]["offset"][1].get<double>() : -1e9;
    }

    // The list's table id, set in SetUp and 0 before that.
    std::uint64_t tableId_ = 0;
};

// A scroll of dy -300 moves the content up, raising the offset by more than 100 and bringing row
// 15 into view. A drag down by 200 then lowers the offset again.
TEST_F(SimulatorListTest, ScrollingAndDraggingMoveTheListAndBringRowsIntoView)
{
    EXPECT_FALSE(findText(screen(), "第 15 行")) << "below the screen at first";
    const double start = offsetY();
    EXPECT_EQ(post("/api/scroll", { { "id", tableId_ }, { "dy", -300 } }).status, 200);
    const double scrolled = offsetY();
    EXPECT_GT(scrolled, start + 100) << "a finger moving up shows what lies below";
    EXPECT_TRUE(findText(screen(), "第 15 行"));

    // The drag starts at (160, 400), a point on the list. The list moves with the finger, so a
    // downward drag lowers the offset.
    EXPECT_EQ(post("/api/drag", { { "x", 160 }, { "y", 400 }, { "dx", 0 }, { "dy", 200 } }).status, 200);
    EXPECT_LT(offsetY(), scrolled) << "a drag on the list scrolls the list under the finger";
}

// A table does not zoom, whether the pinch names it by id or by a point on it. Both requests get
// 409 and the offset stays where it was.
TEST_F(SimulatorListTest, APinchOnAListThatDoesNotZoomIsRefusedAndMovesNothing)
{
    const double start = offsetY();
    const auto byId = post("/api/pinch", { { "id", tableId_ }, { "scale", 2 } });
    EXPECT_EQ(byId.status, 409);
    EXPECT_EQ(byId.json["ok"], false);
    EXPECT_EQ(post("/api/pinch", { { "x", 160 }, { "y", 300 }, { "scale", 2 } }).status, 409);
    EXPECT_EQ(offsetY(), start);
}

// Two pulls down each add one refreshed row, numbered 1 and then 2: one pull names the table and
// the other lets the server find the list on screen. A pull up at the end must then grow the
// content height.
TEST_F(SimulatorListTest, PullingDownRefreshesAndPullingUpLoadsMore)
{
    struct Case {
        const char* name;
        json request;
        const char* arrives;
    };
    const Case cases[] = {
        { "the list named", { { "id", tableId_ }, { "direction", "down" } }, "刷新出的第 1 行" },
        { "the list found", { { "direction", "down" } }, "刷新出的第 2 行" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post("/api/pull", c.request).status, 200);
        // The list answers after its fetch; the pull has answered once the loop settled.
        EXPECT_TRUE(screenWhen([&](const json& s) { return findText(s, c.arrives) != nullptr; }, 10));
    }

    // Reads the table's content height from its scroll size, or 0.0 when the table is missing.
    const auto contentHeight = [this](const json& s) {
        const auto* table = findInScreen(s, [&](const json& node) { return node.value("id", 0ull) == tableId_; });
        return table ? (*table)["scroll"]["size"][1].get<double>() : 0.0;
    };
    const double before = contentHeight(screen());
    EXPECT_EQ(post("/api/pull", { { "id", tableId_ }, { "direction", "up" } }).status, 200);
    // Twenty rows of 44 points each are needed. For example, a content height of 1000 before the
    // pull must reach at least 1880 after it.
    EXPECT_TRUE(screenWhen([&](const json& s) { return contentHeight(s) >= before + 20 * 44; }, 10))
        << "a pull up at the end loads the next twenty rows";
}

// Each network type must show in the status bar and in the state the device's network monitor
// reports. Cellular types set a radio access technology, and offline clears both the wifi and
// cellular flags.
TEST_F(SimulatorControlTest, TheNetworkCallSwitchesThePhonesNetworkAndTheCollectorsUploadsAreListed)
{
    using platform::NetworkState;
    const std::pair<const char*, NetworkState> switches[] = {
        { "3G", NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA) },
        { "2G", NetworkState::cellular(platform::CTRadioAccessTechnologyEdge) },
        { "4G", NetworkState::cellular(platform::CTRadioAccessTechnologyLTE) },
        { "offline", NetworkState::offline() },
        { "wifi", NetworkState::wifi() },
    };
    // The loop ends on wifi, so the refused calls below are checked against a phone known to be on
    // wifi.
    for (const auto& [type, expected] : switches) {
        SCOPED_TRACE(type);
        ASSERT_EQ(post("/api/network", { { "type", type } }).status, 200);
        EXPECT_EQ(screen()["statusBar"].value("network", ""), type) << "the status bar's network";
        const auto state = platform::Device::current()->network().state();
        EXPECT_EQ(state.wifiConnected, expected.wifiConnected);
        EXPECT_EQ(state.cellularConnected, expected.cellularConnected);
        EXPECT_EQ(state.radioAccessTechnology, expected.radioAccessTechnology);
    }
    // An unknown type and a missing type both get 400.
    EXPECT_EQ(post("/api/network", { { "type", "5G" } }).status, 400);
    EXPECT_EQ(post("/api/network", json::object()).status, 400);
    EXPECT_TRUE(platform::Device::current()->network().state().wifiConnected) << "a refused call changes nothing";

    // Only the shape of the reply is checked: "uploads" must be an array.
    const auto uploads = call("GET", "/api/backend/analytics?since=0");
    EXPECT_EQ(uploads.status, 200);
    EXPECT_TRUE(uploads.json.value("uploads", json()).is_array()) << uploads.body;
}

// Natter, installed at the start after the application: its log through the control API, deleted
// and installed again, steered, and the system version the applications read at their next launch.
TEST_F(SimulatorControlTest, NatterIsInstalledAndCanBeDeletedSteeredAndReinstalled)
{
    // Natter's control endpoint reports whether it is installed, plus its opened URLs and messages
    // as arrays.
    auto reply = call("GET", "/api/counterparts/natter");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.value("installed", false), true);
    EXPECT_TRUE(reply.json["opened"].is_array());
    EXPECT_TRUE(reply.json["messages"].is_array());

    // Each refused body must leave Natter installed. An empty object counts as an error, not a
    // no-op, and a times value of 0 is out of range.
    const struct {
        const char* name;
        const char* path;
        std::string body;
        int status;
    } refused[] = {
        { "no such counterpart", "/api/counterparts/nobody", R"({"installed": false})", 404 },
        { "installed as a text", "/api/counterparts/natter", R"({"installed": "no"})", 400 },
        { "nothing asked", "/api/counterparts/natter", R"({})", 400 },
        { "an answer that is no object", "/api/counterparts/natter", R"({"nextAnswer": 3})", 400 },
        { "content that is no Base64", "/api/counterparts/natter", R"({"nextAnswer": {"contentBase64": "@@"}})", 400 },
        { "times out of range", "/api/counterparts/natter", R"({"nextAnswer": {"times": 0}})", 400 },
        { "a version that is no version", "/api/device", R"({"systemVersion": "seven"})", 400 },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("POST", c.path, c.body).status, c.status);
    }
    // Read again after all the refused calls to confirm that none of them removed Natter.
    EXPECT_EQ(call("GET", "/api/counterparts/natter").json.value("installed", false), true) << "nothing changed";

    reply = call("POST", "/api/counterparts/natter", R"({"installed": false})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.value("installed", true), false);
    // A reinstall can carry a nextAnswer in the same body. A times value of 2 is within range,
    // unlike the 0 above.
    reply = call("POST", "/api/counterparts/natter",
        R"({"installed": true, "nextAnswer": {"url": "x://y", "times": 2}})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json.value("installed", false), true);

    // The system version set here is read back by GET /api/device.
    reply = call("POST", "/api/device", R"({"systemVersion": "6.1.3"})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(call("GET", "/api/device").json.value("systemVersion", ""), "6.1.3");
    // A second version is also accepted, so the value can be changed more than once.
    EXPECT_EQ(call("POST", "/api/device", R"({"systemVersion": "8.1.2"})").status, 200);
}

} // namespace
} // namespace sim::testing
