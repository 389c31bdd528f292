/*
 * Tests that an exception raised in the application leaves a report file at the catcher's path,
 * and that a later activation uploads that report to the back-end's crash path and deletes it once
 * accepted. CrashCapture adds helpers over either fixture: raising inside the application's
 * context, reading the report, counting upload requests, reading stored crashes through the
 * control API, and arming one-shot faults on the upload path. CrashCaptureTest drives the
 * login-screen fixture's running application. CrashDeathTest ends the program in a gtest
 * death-test child on a device directory named in the environment, then uploads that child's
 * report from a fresh phone in the parent.
 */
#include "Common/crash/CatchCrash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/device/LoadedImages.h"
#include "platform/device/OpenUDID.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/Utf8.h"
#include "tests/app/LoginScreenSupport.h"

namespace {

using fieldlark::test::AppFixture;
using fieldlark::test::LoginScreenTest;
using nlohmann::json;

// Used both to count upload requests in the back-end's log and as the path every armed fault
// applies to.
constexpr char kCrashUploadPath[] = "/crash/ios/handleException";

// This build's UUID as the report writes it.
std::string crashTestBuildUUID()
{
    // With no build UUID the literal text "(null)" is returned, which the report head comparison
    // then expects.
    const auto uuid = platform::LoadedImages::buildUUID();
    if (!uuid)
        return "(null)";
    std::string text;
    for (std::size_t byte = 0; byte < uuid->size(); ++byte) {
        // Hyphens before bytes 4, 6, 8 and 10 split a 16-byte UUID into hex groups of 8-4-4-4-12
        // characters; each byte becomes two uppercase hex digits, so byte 0x0a gives "0A".
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10)
            text += '-';
        text += platform::NSString::stringWithFormat("%02X", static_cast<unsigned>((*uuid)[byte]));
    }
    return text;
}

// The outcome a result block reported: nothing yet, NO or YES. Blocks run on the upload's queue.
struct CrashUploadOutcome {
    // Counts block invocations; uploadAndAwait compares against the count before its own call, so
    // one outcome can be reused across several uploads.
    std::atomic<int> calls { 0 };
    // Atomic because the block writes on the upload's queue while the test thread reads.
    std::atomic<bool> accepted { false };
};

// Back-end, phone and hooks shared by the crash tests, on top of either fixture: the
// application's own process raising, the report file, the uploads the field-tools service stored.
template <class Fixture>
class CrashCapture : public Fixture {
protected:
    // Raises an exception from a task the application queued, on the main loop or a global queue.
    void raiseInApplication(const std::string& reason, bool onGlobalQueue = false)
    {
        // ASSERT_TRUE in a void method returns early, so nothing is raised when the application
        // has no context.
        const auto context = this->phone->applicationContext(FieldlarkApplication::bundleIdentifier);
        ASSERT_TRUE(context);
        // The scope makes the application's context current, so the dispatched task lands on that
        // application's queues rather than the test's.
        platform::ApplicationContext::Scope scope(context);
        // The reason is captured by copy because the task runs after this method has returned.
        auto raise
            = [reason] { platform::NSException::exceptionWithName(platform::NSGenericException, reason).raise(); };
        if (onGlobalQueue)
            platform::dispatch_async(platform::dispatch_get_global_queue(platform::DISPATCH_QUEUE_PRIORITY_DEFAULT),
                raise);
        else
            platform::dispatch_async(platform::dispatch_get_main_queue(), raise);
    }

    // Yields nullopt when the file is absent; the tests read that as "no report".
    std::optional<std::string> reportFile() const { return platform::NSData::dataWithContentsOfFile(reportPath); }

    // since(0, path) covers the whole request log, so this is the total number of upload requests
    // in the test so far.
    size_t uploadRequests() const { return this->server_->requestLog().since(0, kCrashUploadPath).size(); }

    // A reply without "crashes" gives an empty array, so size checks fail cleanly instead of
    // throwing.
    json storedCrashes() const { return this->control("GET", "/control/crashes").value("crashes", json::array()); }

    // Asks the running application's catcher for an upload and waits for its block.
    bool uploadAndAwait(const std::shared_ptr<CrashUploadOutcome>& outcome)
    {
        // Taken before the request so the wait ends only on this call's block, not on an earlier
        // one.
        const int before = outcome->calls.load();
        // The block holds the shared_ptr, keeping the outcome alive even if it runs after the
        // caller's frame has gone.
        CatchCrash::sharedCatchCrash()->uploadExceptionHandler([outcome](bool accepted) {
            outcome->accepted = accepted;
            ++outcome->calls;
        });
        // False when runUntil gives up, which is also the result when the block is never called.
        return this->runUntil([&] { return outcome->calls.load() > before; });
    }

    // A fault for the next report upload; answers its id.
    int64_t crashFault(json fault)
    {
        // times 1 limits the fault to the next upload request, so the retry after it meets the
        // normal service.
        fault["path"] = kCrashUploadPath;
        fault["times"] = 1;
        const auto reply = this->control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        // The id is 0 when the reply lacks one; tests pass the id of a "hold" fault to
        // releaseHeld.
        return reply.value("id", int64_t { 0 });
    }

    void writeReport(const std::string& reason)
    {
        // Writes a report directly through the static writer, without ending the application.
        CatchCrash::writeReport(reportPath, platform::NSException(platform::NSGenericException, reason));
    }

    // Each fixture fills this in: CrashCaptureTest in SetUp, CrashDeathTest after it launches the
    // application.
    std::string reportPath;
};

class CrashCaptureTest : public CrashCapture<LoginScreenTest> {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        // Stops before the catcher is asked for its path when the base set-up has already failed
        // fatally.
        if (HasFatalFailure())
            return;
        reportPath = CatchCrash::sharedCatchCrash()->getCatchCrashPath();
    }

    // Crashes the application on its main loop and waits until it has ended.
    void crashAndAwaitEnd(const std::string& reason)
    {
        raiseInApplication(reason);
        // Drops the fixture's handles to the crashed application; a later launch() then starts a
        // fresh process.
        app.reset();
        screen.reset();
        driver.reset();
        // Fails the test if the application is still running when runUntil gives up.
        ASSERT_TRUE(runUntil([&] { return !isRunning(); }));
    }

    // Launches the application again (a fresh process) and waits for the activation's upload.
    void relaunchAndAwaitUpload(platform::NSLogCapture& log)
    {
        launch();
        ASSERT_TRUE(app);
        // Either log line ends the wait, so the callers check which one appeared.
        ASSERT_TRUE(
            runUntil([&] { return log.contains("upLoadCatchCrashSuccess") || log.contains("upLoadCatchCrashFail"); }));
    }

    // The thirteen fields of a stored crash that do not depend on the report or the user.
    json expectedDeviceFields() const
    {
        // The first test adds totalexceptionMsg and userName to these fields and checks
        // createTimeL on its own; deviceId is derived from this phone's device.
        return { { "exceptionMsg", "禾岭通 V1.0.0 CrashInfo" }, { "packageName", "com.test.fieldlarkmgr" },
            { "deviceId", platform::OpenUDID::valueOnDevice(*phone->device()) }, { "exceptionType", "1" },
            { "deviceName", "iPhone 5s (A1457/A1518/A1528/A1530)" }, { "osName", "iPhone OS" },
            { "osVersion", "8.1.2" }, { "appName", "禾岭通" }, { "appVersion", "1.0.0" },
            { "deviceScreen", "320_568" } };
    }
};

} // namespace

TEST_F(CrashCaptureTest, AMainLoopExceptionEndsTheApplicationAndTheNextStartUploadsItsReport)
{
    EXPECT_FALSE(reportFile()) << "no report yet";
    // With no report file, no request to the crash path is made at all.
    EXPECT_EQ(uploadRequests(), 0u) << "no report file: nothing is sent";

    // The "&" and "=" must reach the stored totalexceptionMsg unchanged, which the later
    // comparison with the whole report checks.
    const std::string reason = "index 3 beyond bounds [0 .. 1] & key=value";
    crashAndAwaitEnd(reason);
    const auto report = reportFile();
    ASSERT_TRUE(report);
    // The colons after "name" and "reason" are full-width, so the comparison is byte-exact against
    // what the catcher writes.
    const std::string head = "UUID:" + crashTestBuildUUID()
        + "\n Exception name：NSGenericException\n Exception reason：" + reason + "\nException stack：(\n";
    EXPECT_EQ(report->substr(0, head.size()), head);
    // is64Bit:NO and the ARMv7 subtype are what the report records for the simulated device.
    const std::string tail = "\n)\n \nis64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n";
    ASSERT_GT(report->size(), head.size() + tail.size());
    EXPECT_EQ(report->substr(report->size() - tail.size()), tail);
    // One frame a line, each the platform's "index  image  address symbol" form, numbered in order.
    const std::string stack = report->substr(head.size(), report->size() - head.size() - tail.size());
    std::istringstream frames(stack);
    std::string frame;
    int index = 0;
    while (std::getline(frames, frame)) {
        SCOPED_TRACE(frame);
        // rfind(..., 0) == 0 is a prefix test: each frame line must begin with four spaces, a
        // quote, its index and a space, with indices counting 0, 1, 2….
        EXPECT_EQ(frame.rfind("    \"" + std::to_string(index) + " ", 0), 0u);
        ++index;
    }
    // Requires at least three frames, so an empty or single-line stack fails.
    EXPECT_GT(index, 2);

    platform::NSLogCapture log;
    // Taken before the relaunch, so a createTimeL in milliseconds at or above this value shows the
    // time was taken at upload, not at the crash.
    const double startedAt = platform::NSDate::date().timeIntervalSince1970();
    relaunchAndAwaitUpload(log);
    EXPECT_TRUE(log.contains("upLoadCatchCrashSuccess"));
    EXPECT_FALSE(reportFile()) << "the accepted report is deleted";
    const auto crashes = storedCrashes();
    ASSERT_EQ(crashes.size(), 1u);
    const json& fields = crashes[0]["fields"];
    json expected = expectedDeviceFields();
    expected["totalexceptionMsg"] = *report;
    // No user is registered in this process, so the upload sends "<null>".
    expected["userName"] = "<null>";
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(fields.value(key, json()), value) << key;
    ASSERT_TRUE(fields.contains("createTimeL"));
    // createTimeL is sent as a string of milliseconds, so it is parsed before the comparison.
    const auto createTime = std::stoll(fields["createTimeL"].get<std::string>());
    EXPECT_GE(createTime, static_cast<long long>(startedAt * 1000)) << "taken at upload, not at the crash";
    EXPECT_EQ(fields.size(), 13u);

    // The next activation finds nothing to send.
    phone->pressHomeButton();
    launch();
    runUntil([] { return platform::RunLoop::main().isIdle(); });
    // Still one request from the earlier upload: the activation after the home button found no
    // file to send.
    EXPECT_EQ(uploadRequests(), 1u);
    EXPECT_EQ(storedCrashes().size(), 1u);
}

TEST_F(CrashCaptureTest, AReportAfterALoginCarriesTheUserNameStoredWhenTheApplicationStarted)
{
    logInAs("demo_promoter", "fieldlark123");
    // The catcher of this process was installed before the login.
    EXPECT_EQ(CatchCrash::sharedCatchCrash()->rigistId(), std::nullopt);
    crashAndAwaitEnd("after login");

    platform::NSLogCapture log;
    relaunchAndAwaitUpload(log);
    // The relaunched process's catcher reads the name stored by the login when it starts.
    EXPECT_EQ(CatchCrash::sharedCatchCrash()->rigistId(), "demo_promoter");
    const auto crashes = storedCrashes();
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0]["fields"]["userName"], "demo_promoter");
    EXPECT_FALSE(reportFile());
}

TEST_F(CrashCaptureTest, WithoutAReportNothingIsSentAndTheBlockIsNeverCalled)
{
    const auto outcome = std::make_shared<CrashUploadOutcome>();
    // The first call is made with no file at all, the second with an empty one; neither may call
    // the block or send a request.
    CatchCrash::sharedCatchCrash()->uploadExceptionHandler([outcome](bool) { ++outcome->calls; });
    // An empty file counts as none.
    ASSERT_TRUE(platform::NSData::writeToFile("", reportPath, true));
    CatchCrash::sharedCatchCrash()->uploadExceptionHandler([outcome](bool) { ++outcome->calls; });
    EXPECT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
    EXPECT_EQ(outcome->calls.load(), 0);
    EXPECT_EQ(uploadRequests(), 0u);
}

TEST_F(CrashCaptureTest, EachUploadOutcomeKeepsOrDeletesTheReport)
{
    struct Case {
        const char* name;
        json fault;
        bool accepted;
        const char* logLine;
    };
    // Code 0 is accepted as a number or as the string "0". Code 1, an HTML 502 page, a JSON array
    // instead of an object, and a dropped connection are all refused, each with the log line
    // shown.
    const Case cases[] = {
        { "code 0", { { "body", R"({"code":0,"msg":"ok"})" }, { "contentType", "application/json" } }, true, nullptr },
        { "code \"0\"", { { "body", R"({"code":"0"})" }, { "contentType", "application/json" } }, true, nullptr },
        { "code 1", { { "body", R"({"code":1,"msg":"busy"})" }, { "contentType", "application/json" } }, false,
            "UpLoadCatchCrashCode:200" },
        { "an HTML page", { { "status", 502 }, { "body", "<html>bad gateway</html>" }, { "contentType", "text/html" } },
            false, "UpLoadCatchCrashCode:502" },
        { "a JSON array", { { "body", R"([{"code":0}])" }, { "contentType", "application/json" } }, false,
            "UpLoadCatchCrashCode:200" },
        { "a dropped connection", { { "drop", true } }, false, "UpLoadCatchCrashError:" },
    };
    // One outcome serves every case; uploadAndAwait's count comparison keeps the waits apart.
    const auto outcome = std::make_shared<CrashUploadOutcome>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeReport(c.name);
        // Snapshot used to show that a refused upload leaves the file byte for byte.
        const auto written = reportFile();
        crashFault(c.fault);
        // Capture starts before the upload so the refusal line is caught.
        platform::NSLogCapture log;
        ASSERT_TRUE(uploadAndAwait(outcome));
        EXPECT_EQ(outcome->accepted.load(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(reportFile());
            continue;
        }
        EXPECT_EQ(reportFile(), written) << "a refused report waits for the next activation";
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        // The next try, with the service answering again, is taken.
        ASSERT_TRUE(uploadAndAwait(outcome));
        EXPECT_TRUE(outcome->accepted.load());
        EXPECT_FALSE(reportFile());
    }
}

TEST_F(CrashCaptureTest, TwoActivationsDuringOneUploadSendOneRequest)
{
    writeReport("twice");
    // The hold fault keeps the first upload's request open until releaseHeld, so the activations
    // below arrive during an upload.
    const int64_t held = crashFault({ { "hold", true } });
    platform::NSLogCapture log;
    const auto linesWith = [&](std::string_view fragment) {
        size_t count = 0;
        for (const auto& line : log.lines())
            count += line.find(fragment) != std::string::npos;
        return count;
    };
    phone->pressHomeButton();
    launch();
    phone->pressHomeButton();
    launch();
    // The launch's activation and the two here each asked; the body is built only for what is sent.
    EXPECT_EQ(std::count(neighbourCalls->begin(), neighbourCalls->end(), "uploadExceptionHandler:"), 3);
    EXPECT_EQ(linesWith("uploadLogInfo -- paramStr is"), 1u);

    releaseHeld(held);
    // The shared prefix matches both the success and the fail line.
    ASSERT_TRUE(runUntil([&] { return log.contains("upLoadCatchCrash"); }));
    EXPECT_TRUE(log.contains("upLoadCatchCrashSuccess"));
    EXPECT_FALSE(CatchCrash::sharedCatchCrash()->isUploading());
    EXPECT_EQ(uploadRequests(), 1u);
    EXPECT_FALSE(reportFile());
    // Exactly one success or fail line, so the calls made during the upload never reported
    // anything.
    EXPECT_EQ(linesWith("upLoadCatchCrash"), 1u) << "the refused request never calls its block";
}

TEST_F(CrashCaptureTest, AReportWrittenDuringAnAcceptedUploadSurvivesIt)
{
    writeReport("first");
    const int64_t held = crashFault({ { "hold", true } });
    const auto outcome = std::make_shared<CrashUploadOutcome>();
    CatchCrash::sharedCatchCrash()->uploadExceptionHandler([outcome](bool accepted) {
        outcome->accepted = accepted;
        ++outcome->calls;
    });
    // The request is held open, so the catcher is still uploading when the second report is
    // written.
    ASSERT_TRUE(CatchCrash::sharedCatchCrash()->isUploading());
    writeReport("second");
    const auto second = reportFile();
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return outcome->calls.load() == 1; }));
    EXPECT_TRUE(outcome->accepted.load());
    // Accepting the first upload must not delete the report written while that upload was open.
    EXPECT_EQ(reportFile(), second);

    ASSERT_TRUE(uploadAndAwait(outcome));
    EXPECT_FALSE(reportFile());
    const auto crashes = storedCrashes();
    ASSERT_EQ(crashes.size(), 2u);
    // The first report's text was never read back, so only its reason is checked; stored crashes
    // come in upload order.
    EXPECT_NE(crashes[0]["fields"]["totalexceptionMsg"].get<std::string>().find("reason：first\n"), std::string::npos);
    EXPECT_EQ(crashes[1]["fields"]["totalexceptionMsg"], *second);
}

TEST_F(CrashCaptureTest, InDevelopModeTheReportGoesToTheDevelopServer)
{
    // The production host refuses connections; the develop server is this test's back-end.
    std::ofstream(folder.path() / "device" / ServiceConfig::configFileName) << json {
        { "hosts",
            { { "fieldTools", "http://127.0.0.1:1" },
                { "fieldToolsDevelop", "http://127.0.0.1:" + std::to_string(ports_.fieldTools) } } }
    }.dump();
    // The user name passed here becomes the upload's userName. Production refuses connections, so
    // the accepted upload shows that it went to the develop host.
    CatchCrash::sharedCatchCrash()->registExceptionHandlerWithRigistId(std::string("developer"), true);
    writeReport("develop");
    const auto outcome = std::make_shared<CrashUploadOutcome>();
    ASSERT_TRUE(uploadAndAwait(outcome));
    EXPECT_TRUE(outcome->accepted.load());
    const auto crashes = storedCrashes();
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0]["fields"]["userName"], "developer");
}

TEST_F(CrashCaptureTest, DamagedUTF8IsStoredAndUploadedAsReplacementCharacters)
{
    // Writes the report with each invalid byte replaced by U+FFFD, so the file stays valid UTF-8.
    crashAndAwaitEnd("bad \xFF\xFE reason");
    auto report = reportFile();
    ASSERT_TRUE(report);
    EXPECT_TRUE(platform::detail::isValidUtf8(*report));
    EXPECT_NE(report->find("Exception reason：bad \uFFFD\uFFFD reason\n"), std::string::npos);

    // A file damaged on the disk is still sent, repaired the same way, and then deleted.
    std::string damaged = *report;
    // Two bytes that are not valid UTF-8 are written into the file on disk; the upload is expected
    // to carry one replacement character for each, at the same place.
    damaged.insert(damaged.find("bulidCupsubtype"), "\xC0\xAF");
    ASSERT_TRUE(platform::NSData::writeToFile(damaged, reportPath, true));
    platform::NSLogCapture log;
    relaunchAndAwaitUpload(log);
    EXPECT_TRUE(log.contains("upLoadCatchCrashSuccess"));
    EXPECT_FALSE(reportFile());
    const auto crashes = storedCrashes();
    ASSERT_EQ(crashes.size(), 1u);
    std::string repaired = *report;
    repaired.insert(repaired.find("bulidCupsubtype"), "\uFFFD\uFFFD");
    EXPECT_EQ(crashes[0]["fields"]["totalexceptionMsg"], repaired);
}

namespace {

// The end of an application on a device directory of its own, and its upload by a fresh phone
// there. A death test's child runs the test again from the start, in a new program, so the
// directory is handed to it through the environment.
class CrashDeathTest : public CrashCapture<AppFixture> {
protected:
    // Names the environment variable through which the parent hands the device directory to the
    // death-test child.
    static constexpr char kDeviceVariable[] = "FIELDLARK_CRASH_TEST_DEVICE";

    void SetUp() override
    {
        // Set before the base set-up. In the threadsafe style the child re-executes the binary and
        // runs this test again from the start.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        AppFixture::SetUp();
    }

    void TearDown() override
    {
        ::unsetenv(kDeviceVariable);
        app.reset();
        AppFixture::TearDown();
    }

    std::filesystem::path crashDeviceDirectory()
    {
        // In the child the parent's variable is already set, so both processes use the same
        // directory.
        if (const char* handed = std::getenv(kDeviceVariable))
            return handed;
        const auto directory = folder.path() / "crashed-device";
        ::setenv(kDeviceVariable, directory.c_str(), 1);
        return directory;
    }

    // A fresh phone on the directory, with the services pointed at this test's back-end; the
    // application's first activation uploads what the crashed one left.
    json uploadFromAFreshPhone(const std::filesystem::path& directory)
    {
        // The application goes first, then the phone it belongs to, so the new phone can be
        // created on the same directory.
        app.reset();
        phone.reset();
        auto made = platform::SimulatedPhone::create(directory);
        EXPECT_TRUE(made.hasValue());
        // An empty array makes the caller's size assertion fail.
        if (!made.hasValue())
            return json::array();
        phone = made.value();
        const auto base = [](uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); };
        // Points fieldTools and update at this test's back-end before the application is installed
        // and launched.
        std::ofstream(directory / ServiceConfig::configFileName) << json {
            { "hosts", { { "fieldTools", base(ports_.fieldTools) }, { "update", base(ports_.update) } } }
        }.dump();
        EXPECT_TRUE(phone->installApplication(observedApplication()).hasValue());
        platform::NSLogCapture log;
        launch();
        EXPECT_TRUE(runUntil([&] { return log.contains("upLoadCatchCrashSuccess"); }));
        // Read from the newly launched catcher, so the check below looks at the fresh phone's
        // path.
        reportPath = CatchCrash::sharedCatchCrash()->getCatchCrashPath();
        EXPECT_FALSE(reportFile());
        return storedCrashes();
    }
};

[[noreturn]] void crashDeathTestThrow() { throw std::runtime_error("thrown through noexcept"); }

// A throw that escapes a noexcept function calls std::terminate while the runtime_error is still
// active.
void crashDeathTestNoexcept() noexcept { crashDeathTestThrow(); }

enum class CrashDeathKind { EscapedNoexcept, BareTerminate };

// Runs in the death test's child: the application on a phone of the given directory, then the
// end of the program.
void crashDeathTestChild(const std::filesystem::path& directory, CrashDeathKind kind)
{
    auto made = platform::SimulatedPhone::create(directory);
    // abort prints no "terminate called" line, so a failed set-up fails the death test's pattern
    // instead of passing it.
    if (!made.hasValue())
        std::abort();
    const auto phone = made.value();
    if (!phone->installApplication(FieldlarkApplication::description()).hasValue())
        std::abort();
    // Each launch installs the catcher again; the terminate handler must still hand over to the
    // program's own one, whose line begins "terminate called", and not to itself.
    phone->launchApplication(FieldlarkApplication::bundleIdentifier);
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    phone->launchApplication(FieldlarkApplication::bundleIdentifier);
    if (kind == CrashDeathKind::EscapedNoexcept)
        crashDeathTestNoexcept();
    // Reached only in the BareTerminate case, because the escaped throw never returns; here no
    // exception is active.
    std::terminate();
}

} // namespace

namespace {

struct CrashDeathCase {
    const char* name;
    CrashDeathKind kind;
    // What the report says of the exception.
    const char* exceptionLines;

    // Makes gtest print the case name instead of the struct's bytes.
    friend void PrintTo(const CrashDeathCase& c, std::ostream* os) { *os << c.name; }
};

class CrashDeathEndTest : public CrashDeathTest, public ::testing::WithParamInterface<CrashDeathCase> { };

} // namespace

TEST_P(CrashDeathEndTest, TheProgramsEndLeavesAReportThatAFreshPhoneUploads)
{
    const auto directory = crashDeviceDirectory();
    // The pattern matches "terminate called" at the start of the output or after any newline.
    EXPECT_DEATH(crashDeathTestChild(directory, GetParam().kind), "(^|\n)terminate called");
    const auto crashes = uploadFromAFreshPhone(directory);
    ASSERT_EQ(crashes.size(), 1u);
    // A missing field gives an empty string, so the find below fails and prints the report.
    const std::string report = crashes[0]["fields"].value("totalexceptionMsg", "");
    EXPECT_NE(report.find(std::string(GetParam().exceptionLines) + "\nException stack：(\n"), std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Ends, CrashDeathEndTest,
    ::testing::Values(CrashDeathCase { "EscapedNoexcept", CrashDeathKind::EscapedNoexcept,
                          " Exception name：std::runtime_error\n Exception reason：thrown through noexcept" },
        CrashDeathCase { "BareTerminate", CrashDeathKind::BareTerminate,
            " Exception name：std::terminate\n Exception reason：terminate called without an active exception" }),
    [](const ::testing::TestParamInfo<CrashDeathCase>& info) { return std::string(info.param.name); });

TEST_F(CrashDeathTest, AnExceptionOnAGlobalQueueLeavesItsReport)
{
    // The fixture's own device directory, where the crashed application's report stays for the
    // fresh phone to find.
    const auto directory = folder.path() / "device";
    launch();
    ASSERT_TRUE(app);
    reportPath = CatchCrash::sharedCatchCrash()->getCatchCrashPath();
    // Raised on a global queue instead of the main loop.
    raiseInApplication("from a worker", true);
    app.reset();
    ASSERT_TRUE(runUntil([&] { return !isRunning(); }));
    ASSERT_TRUE(reportFile());
    EXPECT_NE(reportFile()->find(" Exception reason：from a worker\n"), std::string::npos);

    const auto crashes = uploadFromAFreshPhone(directory);
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_NE(crashes[0]["fields"].value("totalexceptionMsg", "").find("from a worker"), std::string::npos);
}
