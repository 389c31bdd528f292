// The program `fieldlark-backend` as a person or a script runs it: flags, the default data
// directory, the printed addresses, and a clean stop on SIGTERM.

#include "harness/HangGuard.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/LineClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

// The parent's environment, copied into each spawned program's environment.
extern char** environ;

namespace backend::testing {
namespace {

using nlohmann::json;

// One run of the program with its standard output (and error) on a pipe.
class ProgramRun {
public:
    // Spawns the program with its stdout and stderr both on the write end of one pipe. If the pipe
    // cannot be made, pid_ stays -1 and started() reports false.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::vector<std::string>& extraEnv)
    {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the child. The dup2 actions give the child fresh
        // descriptors 1 and 2 without that flag, so those survive the exec.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        // argv[0] is the program path. The char pointers point into argStrings, which must outlive
        // the posix_spawn call.
        std::vector<std::string> argStrings = { program.string() };
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // extraEnv entries come first. A parent entry is dropped when any extra entry starts with
        // its name plus '='. For example, a parent XDG_DATA_HOME is replaced by the one passed in,
        // while XDG_DATA_DIRS is kept.
        std::vector<std::string> envStrings = extraEnv;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(extraEnv.begin(), extraEnv.end(),
                    [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
                envStrings.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // On spawn failure pid_ is -1. The actions are destroyed and the write end closed either
        // way.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }

    // A program that has not been reaped is killed and reaped here, so a failed assertion leaves
    // no stray process.
    ~ProgramRun()
    {
        if (pid_ > 0 && !exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    bool started() const { return pid_ > 0; }

    // Reads output until a line equal to `line` arrives; false at the end of output or time-out.
    bool readUntilLine(const std::string& line, std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (size_t start = 0, end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1)
                if (output_.compare(start, end - start, line) == 0)
                    return true;
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Gives up at the deadline, or when readSome reports a time-out, end of output or a
            // read error.
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
                return false;
        }
    }

    // Waits for the exit (reading what is left of the output); the wait status, or nothing on time-out.
    std::optional<int> waitForExit(std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Reads until end of output or the deadline, so the output holds everything printed before
        // the exit. The time left is clamped at 0, so a passed deadline polls without waiting.
        while (readSome(static_cast<int>(std::max<int64_t>(0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count())))) { }
        // The output ends when the program (and everything it started) has closed it.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0)
            return std::nullopt;
        pollfd p { pidfd, POLLIN, 0 };
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        ::close(pidfd);
        // On time-out or error, exitStatus_ stays empty, so the destructor still kills the
        // program.
        if (ready != 1)
            return std::nullopt;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitStatus_ = status;
        return status;
    }

    void signal(int sig) { ::kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

private:
    // One poll and one read of at most 4096 bytes, appended to output_. Returns false on time-out,
    // on end of output (read returns 0) or on an error.
    bool readSome(int timeoutMs)
    {
        pollfd p { out_, POLLIN, 0 };
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // -1 until a spawn succeeds.
    pid_t pid_ = -1;
    // The read end of the output pipe.
    int out_ = -1;
    // Everything read so far, kept for the line search and the failure messages.
    std::string output_;
    // Set once waitForExit has reaped the program.
    std::optional<int> exitStatus_;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program is built next to the tests: <build>/backend/fieldlark-backend.
        program_ = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "backend"
            / "fieldlark-backend";
        if (!std::filesystem::exists(program_))
            GTEST_SKIP() << "fieldlark-backend is not built at " << program_;
        // The process id in the name keeps concurrent runs apart; a leftover directory from an
        // earlier run is removed first.
        home_ = std::filesystem::temp_directory_path() / ("fieldlark-program-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
    }

    void TearDown() override
    {
        std::error_code ec;
        // The error_code form means a failed cleanup cannot throw out of TearDown.
        std::filesystem::remove_all(home_, ec);
    }

    // Gives each of the 17 roles "--<role>-port 0", 34 arguments in all. The ports actually used
    // are read back from the printed addresses and the health reply.
    static std::vector<std::string> freePorts()
    {
        std::vector<std::string> args;
        for (const char* role : { "delivery", "gateway", "field-tools", "update", "update-tls", "push", "control",
                 "account", "account-tls", "monitor", "retailer-pages", "analytics-strategy", "analytics-data",
                 "natter-stats", "natter-open-tls", "kw-open", "kw-open-tls" }) {
            args.push_back(std::string("--") + role + "-port");
            args.push_back("0");
        }
        return args;
    }

    // The control port's port, read from the program's printed addresses.
    static std::optional<uint16_t> controlPort(const ProgramRun& run)
    {
        const std::string label = "control     http://127.0.0.1:";
        const auto at = run.output().find(label);
        if (at == std::string::npos)
            return std::nullopt;
        return static_cast<uint16_t>(std::atoi(run.output().c_str() + at + label.size()));
    }

    std::filesystem::path program_;
    std::filesystem::path home_;
};

// Each entry of /proc/<pid>/task is one thread of the process.
size_t threadCount(pid_t pid)
{
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(tasks), {}));
}

// stoul skips the spaces after "VmRSS:" and stops before the " kB" unit. The result is 0 when the
// line is absent.
size_t residentKiB(pid_t pid)
{
    std::ifstream status(std::filesystem::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

// Without --data-dir the state goes to the user's data directory; the demo data answers there,
// and SIGTERM stops the program with status 0.
TEST_F(ProgramTest, RunsWithTheDemoSeedInTheUsersDataDirectoryAndStopsOnSigterm)
{
    auto args = freePorts();
    // The seed flag goes in front of the 34 port flags.
    args.insert(args.begin(), { "--seed", "demo" });
    // Points XDG_DATA_HOME into the test's own directory, so the default data directory lands
    // where the test can check and remove it.
    ProgramRun run(program_, args, { "XDG_DATA_HOME=" + (home_ / "xdg").string() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.readUntilLine("ready", fieldlark::test::kHangGuard)) << run.output();
    // The data directory expected under that XDG_DATA_HOME, which the program must also print.
    const auto dataDir = home_ / "xdg" / "fieldlark" / "backend";
    EXPECT_NE(run.output().find("data in " + dataDir.string()), std::string::npos) << run.output();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "backend.sqlite"));

    const auto at = run.output().find("control     http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos);
    // Same parse as controlPort: the digits right after the control label.
    const int controlPort = std::atoi(run.output().c_str() + at + std::string("control     http://127.0.0.1:").size());
    httplib::Client control("127.0.0.1", static_cast<uint16_t>(controlPort));
    control.set_read_timeout(10);
    auto accounts = control.Get("/control/accounts");
    ASSERT_TRUE(accounts);
    const json list = parseJson(accounts->body);
    ASSERT_TRUE(list.contains("accounts"));
    // The demo seed must have created an account named demo_promoter.
    EXPECT_TRUE(std::any_of(list["accounts"].begin(), list["accounts"].end(), [](const json& a) {
        return a.value("account", "") == "demo_promoter";
    })) << accounts->body;

    // After SIGTERM the program must exit on its own with status 0 and print why it stopped.
    run.signal(SIGTERM);
    const auto status = run.waitForExit(fieldlark::test::kHangGuard);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(run.output().find("stopping (SIGTERM)"), std::string::npos);
}

// Every service shares one small set of threads, whatever was asked of it: the program at rest
// runs at most 16. Chunked bodies past the limit, sent to every plain host again and again, are
// refused while they are read, and leave the program's memory where it was.
TEST_F(ProgramTest, FewThreadsAndBoundedMemoryUnderOversizedChunkedBodies)
{
    auto args = freePorts();
    args.insert(args.begin(), { "--data-dir", (home_ / "data").string() });
    // Freed memory goes back at once, so that the resident size shows what is held.
    ProgramRun run(program_, args, { "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.readUntilLine("ready", fieldlark::test::kHangGuard)) << run.output();
    const auto control = controlPort(run);
    ASSERT_TRUE(control);
    httplib::Client client("127.0.0.1", *control);
    client.set_read_timeout(60);
    // The health reply lists the port each service actually bound.
    auto health = client.Get("/control/health");
    ASSERT_TRUE(health);
    const json ports = parseJson(health->body)["ports"];
    // The eight plain HTTP hosts, read from the health reply by their camel-case names.
    const std::vector<uint16_t> plainHosts = { ports["delivery"], ports["gateway"], ports["fieldTools"],
        ports["update"], ports["account"], ports["monitor"], ports["retailerPages"], ports["analyticsStrategy"] };
    // At rest the whole program must run at most 16 threads.
    EXPECT_LE(threadCount(run.pid()), 16u);

    const auto sendEverywhere = [&] {
        for (const uint16_t port : plainHosts) {
            LineClient connection(port, 60000);
            ASSERT_TRUE(connection.connected());
            const std::string request = "POST /pzt/getPersonInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Transfer-Encoding: chunked\r\n\r\n"
                + chunkedBody(2560 * 1024);
            // Writing on a second thread lets the reply be read while the body is still going out.
            // If the server answers early and stops reading, a single-threaded write would block
            // forever.
            std::thread sender([&] { connection.write(request); });
            const auto line = connection.readLine();
            sender.join();
            ASSERT_TRUE(line);
            // Either refusal passes: a host that does not serve the path may answer 404 instead of
            // 413.
            EXPECT_TRUE(line->find(" 413 ") != std::string::npos || line->find(" 404 ") != std::string::npos) << *line;
        }
    };
    // The first pass is not measured, so allocations that happen once are already in the baseline.
    sendEverywhere();
    const size_t before = residentKiB(run.pid());
    for (int round = 0; round < 4; ++round)
        sendEverywhere();
    const size_t after = residentKiB(run.pid());
    // Had the bodies been read whole, 80 MiB would have passed through; a few MiB of slack covers
    // the allocator's own bookkeeping.
    EXPECT_LT(after, before + 8 * 1024) << before << " KiB before, " << after << " KiB after";
    EXPECT_LE(threadCount(run.pid()), 16u);

    run.signal(SIGTERM);
    const auto status = run.waitForExit(fieldlark::test::kHangGuard);
    ASSERT_TRUE(status.has_value());
    // Only a normal exit is required here; the exit status is not checked.
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST_F(ProgramTest, BadFlagsAreRefusedWithTheUsage)
{
    // Each case must end with exit status 2 and the usage text, without the program getting to
    // run.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        { "unknown seed", { "--seed", "maybe" } },
        { "port out of range", { "--delivery-port", "70000" } },
        { "port not a number", { "--push-port", "two" } },
        { "idle time-out zero", { "--push-idle-timeout", "0" } },
        { "unknown flag", { "--nonsense", "1" } },
        { "flag without value", { "--data-dir" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // XDG_DATA_HOME is pointed into the test directory, so any write to the default data
        // directory would show up in the check at the end.
        ProgramRun run(program_, c.args, { "XDG_DATA_HOME=" + (home_ / "xdg").string() });
        ASSERT_TRUE(run.started());
        const auto status = run.waitForExit(fieldlark::test::kHangGuard);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_NE(run.output().find("usage: fieldlark-backend"), std::string::npos);
    }
    // Nothing was started, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(home_ / "xdg"));
}

} // namespace
} // namespace backend::testing
