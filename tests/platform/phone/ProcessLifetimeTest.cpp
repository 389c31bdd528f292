// Each application on the simulated phone is its own process: the work it queues runs as it,
// whichever application is in front; ending it drops its timers, queued work, URL tasks and shared
// instances; an uncaught exception in any of its tasks ends it alone.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PerformRequests.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/NSURLSessionDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/phone/PhoneTestSupport.h"

namespace fieldlark::test {
namespace {

using platform::ApplicationContext;
using platform::RunLoop;

// A process-wide shared instance whose constructions and destructions are counted.
struct CountedInstance {
    // The counters are static, so they add up across every launch within a test;
    // ProcessLifetimeTest::SetUp zeroes them.
    static inline std::atomic<int> made { 0 };
    static inline std::atomic<int> destroyed { 0 };
    CountedInstance() { ++made; }
    ~CountedInstance() { ++destroyed; }
};

std::shared_ptr<CountedInstance> countedInstance()
{
    // The instance is looked up in the current application context, and the factory runs only when
    // that context has none yet. The test expects one made per launch, and one destroyed when the
    // process ends.
    return ApplicationContext::current()->shared<CountedInstance>([] { return std::make_shared<CountedInstance>(); });
}

// A one-connection HTTP peer that takes the request, answers only when told, and reports whether
// the client closed the connection. Its waits are for events on the socket, bounded in real time.
class SlowServer {
public:
    // Binding the zeroed address's port 0 lets the system pick a free loopback port, and
    // getsockname reads the chosen port back. The serving thread is started last, after listener_
    // and port_ are set.
    SlowServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~SlowServer()
    {
        // Releasing the reply first lets a serving thread that is still waiting for permission
        // finish, so join does not wait out the hang guard.
        answer();
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // Atomic, because the main thread polls it while the serving thread sets it.
    bool requestArrived() const { return arrived_; }
    // Calling this before the request arrives just makes the reply go out as soon as the request
    // head has been read.
    void answer()
    {
        std::lock_guard lock(mutex_);
        mayAnswer_ = true;
        changed_.notify_all();
    }
    // Waits (real time) for the serving thread to finish with the connection.
    bool waitUntilDone()
    {
        std::unique_lock lock(mutex_);
        // Returns false if the hang guard's real-time bound passes before the serving thread
        // finishes.
        return changed_.wait_for(lock, fieldlark::test::kHangGuard, [&] { return done_; });
    }
    bool clientClosed() const { return clientClosed_; }

private:
    void serve()
    {
        pollfd waiting { listener_, POLLIN, 0 };
        // If no client connects within ten seconds, it still calls finish, so waitUntilDone
        // returns.
        if (::poll(&waiting, 1, 10000) <= 0)
            return finish();
        const int connection = ::accept(listener_, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the request head; any body is not read. A closed or
        // failed socket ends the loop early.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // Set even when the loop ended early, so it means the connection was read, not that a
        // whole head came in.
        arrived_ = true;
        {
            std::unique_lock lock(mutex_);
            // Holding the reply here lets a test end the client's process while its request is
            // still outstanding.
            changed_.wait_for(lock, fieldlark::test::kHangGuard, [&] { return mayAnswer_; });
        }
        // Content-Length 5 matches the five bytes of the body.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nlate!";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        // The client has closed when reading gives the end of the stream (or a reset).
        pollfd readable { connection, POLLIN, 0 };
        // A read that gives 0 (end of stream) or an error counts as closed. Incoming data or ten
        // seconds with nothing both leave clientClosed_ false.
        if (::poll(&readable, 1, 10000) > 0)
            clientClosed_ = ::recv(connection, buffer, sizeof buffer, 0) <= 0;
        ::close(connection);
        finish();
    }

    // done_ is set under the mutex, so waitUntilDone's predicate cannot miss the change.
    void finish()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> arrived_ { false };
    std::atomic<bool> clientClosed_ { false };
    std::mutex mutex_;
    std::condition_variable changed_;
    // mayAnswer_ and done_ are read and written only under mutex_.
    bool mayAnswer_ = false;
    bool done_ = false;
};

class ProcessLifetimeTest : public PhoneTest {
protected:
    void SetUp() override
    {
        PhoneTest::SetUp();
        // The counters are static, so each test starts them from zero.
        CountedInstance::made = 0;
        CountedInstance::destroyed = 0;
    }

    // Installs an application whose every launch runs its entry of `launchHooks_` with its context
    // current.
    void install(const std::string& identifier, std::function<void()> onLaunch = nullptr)
    {
        // Kept in the fixture, so a test can change it before a relaunch. The delegate factory
        // reads the map again at each launch.
        launchHooks_[identifier] = std::move(onLaunch);
        // The fixture outlives the phone, which it resets in its tear-down.
        auto installed = phone->installApplication(testApplication(identifier, {}, [this, identifier] {
            // Uses the default open-URL form and the shared log, tagged with the identifier.
            auto delegate = std::make_shared<TestApplicationDelegate>(identifier, log);
            // The hook is copied when each delegate is made, so a later change to the map affects
            // only later launches.
            delegate->onLaunch = [hook = launchHooks_[identifier]](const std::shared_ptr<platform::UIApplication>&) {
                if (hook)
                    hook();
            };
            return delegate;
        }));
        ASSERT_TRUE(installed.hasValue());
    }

    // Returns whether the phone launched the application.
    bool launch(const std::string& identifier) { return phone->launchApplication(identifier); }

    std::map<std::string, std::function<void()>> launchHooks_;
};

TEST_F(ProcessLifetimeTest, EndingAProcessDropsItsTimersWorkAndURLTasksAndARelaunchGetsFreshSharedInstances)
{
    // Declared first so it is destroyed last; its destructor releases and joins the serving thread
    // after every check in the test.
    SlowServer server;
    std::atomic<int> ran { 0 };
    std::atomic<bool> completionDelivered { false };
    // Only the timer holds its target once the hook returns, so expiry shows that the timer let
    // the target go.
    std::weak_ptr<int> timerTarget;

    // The hook runs with A's context current, so the shared instance, four pieces of delayed work
    // and the URL task all belong to A.
    install("fl.test.a", [&] {
        countedInstance();
        auto target = std::make_shared<int>(0);
        timerTarget = target;
        // Repeats every 60 seconds, so it would fire many times over the 600-second advance below
        // if it survived.
        platform::NSTimer::scheduledTimerWithTimeInterval(
            60, target, [&](platform::NSTimer&) { ++ran; }, true);
        platform::performSelectorAfterDelay(
            std::make_shared<int>(0), "refresh", [&] { ++ran; }, 30);
        platform::dispatch_after(10, platform::dispatch_get_main_queue(), [&] { ++ran; });
        platform::dispatch_after(20, platform::dispatch_get_global_queue(0), [&] { ++ran; });
        // A main-queue session with no delegate. Its request goes to the slow server, which does
        // not answer until told.
        auto session = platform::NSURLSession::
            sessionWithConfiguration(platform::NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
                platform::NSOperationQueue::mainQueue());
        const auto url = platform::NSURL::URLWithString("http://127.0.0.1:" + std::to_string(server.port()) + "/slow");
        session
            ->dataTaskWithRequest(platform::NSURLRequest::requestWithURL(url),
                [&](auto, auto, auto) { completionDelivered = true; })
            ->resume();
    });
    ASSERT_TRUE(launch("fl.test.a"));
    EXPECT_EQ(CountedInstance::made, 1);
    // Waiting until the request is at the server means the termination below cancels a load in
    // flight, not one that was never sent.
    ASSERT_TRUE(runUntil([&] { return server.requestArrived(); }));

    // No virtual time has passed yet, so none of the delays (10, 20, 30 or 60 seconds) has fired
    // before A ends.
    phone->terminateApplication("fl.test.a");
    EXPECT_EQ(CountedInstance::destroyed, 1) << "the shared instance goes with its process";
    EXPECT_TRUE(timerTarget.expired()) << "the timer is invalidated and its target released";
    // The reply is released only now, so the server's check for a closed connection runs after the
    // process has ended.
    server.answer();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_TRUE(server.clientClosed()) << "the process's connection is closed";

    // 600 virtual seconds passes every delay above, and runUntilQuiet then runs whatever fell due;
    // a zero count shows all of A's work was dropped.
    RunLoop::main().advance(600);
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_EQ(ran, 0) << "nothing of the ended process runs";
    EXPECT_FALSE(completionDelivered);

    ASSERT_TRUE(launch("fl.test.a"));
    // A relaunch runs the hook again in a fresh context, which builds a new shared instance
    // instead of finding the old one.
    EXPECT_EQ(CountedInstance::made, 2) << "a relaunch makes its own shared instance";
    EXPECT_EQ(CountedInstance::destroyed, 1);
    // Ends the second process before tear-down; its work would otherwise still be pending.
    phone->terminateApplication("fl.test.a");
}

// The owner of a session that is also its delegate: the session holds it until invalidated, so it
// and the session keep each other unless the process's end breaks the cycle.
class SessionOwner final : public platform::NSURLSessionDelegate {
public:
    void URLSessionDidBecomeInvalidWithError(const std::shared_ptr<platform::NSURLSession>&,
        const std::optional<platform::NSError>&) override
    {
        // Static, so the count can still be read after every owner has been destroyed.
        ++told;
    }

    // The owner holds its session, and the session holds the owner as its delegate, which makes a
    // reference cycle.
    std::shared_ptr<platform::NSURLSession> session;
    static inline std::atomic<int> told { 0 };
};

TEST_F(ProcessLifetimeTest, EndingAProcessInvalidatesItsSessionsAndReleasesTheirDelegatesWithoutCallingThem)
{
    SlowServer server;
    // The counter is static and may still hold a value from an earlier test.
    SessionOwner::told = 0;
    std::weak_ptr<SessionOwner> busy;
    std::weak_ptr<SessionOwner> idle;
    std::weak_ptr<platform::NSURLSession> busySession;
    std::weak_ptr<platform::NSURLSessionDataTask> runningTask;
    install("fl.test.a", [&] {
        // Neither session is ever invalidated by the application: one with a request running,
        // one with a task made but never resumed.
        const auto makeOwner = [] {
            auto owner = std::make_shared<SessionOwner>();
            owner->session = platform::NSURLSession::
                sessionWithConfiguration(platform::NSURLSessionConfiguration::defaultSessionConfiguration(), owner);
            return owner;
        };
        const auto busyOwner = makeOwner();
        const auto idleOwner = makeOwner();
        busy = busyOwner;
        idle = idleOwner;
        busySession = busyOwner->session;
        const auto url = platform::NSURL::URLWithString("http://127.0.0.1:" + std::to_string(server.port()) + "/slow");
        // Made without a completion handler, so this task's events go to the delegate.
        auto task = busyOwner->session->dataTaskWithRequest(platform::NSURLRequest::requestWithURL(url));
        runningTask = task;
        task->resume();
        idleOwner->session->dataTaskWithRequest(platform::NSURLRequest::requestWithURL(url));
    });
    ASSERT_TRUE(launch("fl.test.a"));
    ASSERT_TRUE(runUntil([&] { return server.requestArrived(); }));
    // The hook's local owners are gone, so only the sessions' hold on their delegates keeps them
    // alive here.
    ASSERT_FALSE(busy.expired()) << "a running session keeps its delegate";
    ASSERT_FALSE(idle.expired()) << "a session keeps its delegate until invalidated";

    // Termination has to break both cycles: the owners, the busy session and its running task all
    // expire at once.
    phone->terminateApplication("fl.test.a");
    EXPECT_TRUE(busy.expired()) << "the delegate of a session with a running request is let go";
    EXPECT_TRUE(idle.expired()) << "the delegate of an idle session is let go";
    EXPECT_TRUE(busySession.expired());
    EXPECT_TRUE(runningTask.expired());
    server.answer();
    ASSERT_TRUE(server.waitUntilDone());
    // Runs anything queued on the main loop after the late reply, so a delegate call posted there
    // would already show in told.
    RunLoop::main().runPending();
    EXPECT_EQ(SessionOwner::told, 0) << "no code of the ended process runs";
}

TEST_F(ProcessLifetimeTest, ASynchronousLoadOfAnEndingProcessFailsAsCancelledAndClosesItsConnection)
{
    SlowServer server;
    struct Outcome {
        std::atomic<bool> returned { false };
        std::optional<std::string> data;
        std::optional<platform::NSError> error;
    };
    // Shared by pointer with the worker, so the outcome stays valid however late the worker
    // returns.
    auto outcome = std::make_shared<Outcome>();
    install("fl.test.a", [&] {
        const auto url = platform::NSURL::URLWithString("http://127.0.0.1:" + std::to_string(server.port()) + "/slow");
        // The worker belongs to A because A's hook queued it; it blocks inside the synchronous
        // load until that load ends.
        platform::dispatch_async(platform::dispatch_get_global_queue(0), [outcome, url] {
            std::optional<platform::NSError> error;
            outcome->data
                = platform::NSURLConnection::sendSynchronousRequest(platform::NSURLRequest::requestWithURL(url),
                    nullptr, &error);
            outcome->error = std::move(error);
            outcome->returned = true;
        });
    });
    ASSERT_TRUE(launch("fl.test.a"));
    ASSERT_TRUE(runUntil([&] { return server.requestArrived(); }));
    // The server has not answered, so the worker is still blocked.
    EXPECT_FALSE(outcome->returned);

    phone->terminateApplication("fl.test.a");
    // The worker is let go at once rather than left waiting for a reply nobody will use.
    ASSERT_TRUE(runUntil([&] { return outcome->returned.load(); }));
    // The load returns before the server has been told to answer: no data, and a cancelled error.
    EXPECT_FALSE(outcome->data);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), platform::NSURLErrorCancelled);
    server.answer();
    ASSERT_TRUE(server.waitUntilDone());
    // The reply is released only after the worker has returned; the connection is then found
    // closed, not read.
    EXPECT_TRUE(server.clientClosed()) << "the process's connection is closed";
}

TEST_F(ProcessLifetimeTest, WorkQueuedByAnApplicationWritesIntoItsOwnSandboxWhileAnotherIsInFront)
{
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    // The gate keeps A's worker from writing anything until B has been launched and is in front.
    bool gateOpen = false;
    std::atomic<bool> workerDone { false };
    std::atomic<bool> mainBlockRan { false };
    std::shared_ptr<ApplicationContext> contextOnMain;

    install("fl.test.a", [&] {
        platform::dispatch_async(platform::dispatch_get_global_queue(0), [&] {
            {
                std::unique_lock lock(gateMutex);
                gateOpened.wait_for(lock, fieldlark::test::kHangGuard, [&] { return gateOpen; });
            }
            // The write goes through standardUserDefaults while B's context is current on the main
            // thread; the test expects it to land in A's defaults.
            platform::NSUserDefaults::standardUserDefaults()->setObject(nlohmann::json("from a"), "writer");
            platform::NSUserDefaults::standardUserDefaults()->synchronize();
            // The documents folder is looked up on the worker, so it must resolve to A's sandbox,
            // not to the one that is in front.
            const auto documents = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
                platform::NSUserDomainMask, true);
            (void)platform::NSData::writeToFileOptions("a's notes",
                std::filesystem::path(documents.at(0)) / "notes.txt", 0);
            // A main-queue block queued by A's worker; it records which context is current when it
            // runs.
            platform::dispatch_async(platform::dispatch_get_main_queue(), [&] {
                contextOnMain = ApplicationContext::current();
                mainBlockRan = true;
            });
            workerDone = true;
        });
    });
    install("fl.test.b");
    ASSERT_TRUE(launch("fl.test.a"));
    const auto contextA = phone->applicationContext("fl.test.a");
    ASSERT_TRUE(launch("fl.test.b"));
    const auto contextB = phone->applicationContext("fl.test.b");
    // Launching B makes B's context the current one, so any lookup that simply followed the front
    // application would pick B.
    ASSERT_EQ(ApplicationContext::current(), contextB) << "B is in front";
    {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
        gateOpened.notify_all();
    }
    // Waits for both flags: workerDone alone does not mean the queued main block has run.
    ASSERT_TRUE(runUntil([&] { return workerDone && mainBlockRan; }));

    EXPECT_EQ(contextA->userDefaults()->stringForKey("writer"), "from a");
    // B's defaults and sandbox must show none of A's writes.
    EXPECT_EQ(contextB->userDefaults()->stringForKey("writer"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(contextA->sandboxRoot() / "Documents" / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(contextB->sandboxRoot() / "Documents" / "notes.txt"));
    EXPECT_EQ(contextOnMain, contextA) << "a block A queues to the main queue runs with A current";
}

TEST_F(ProcessLifetimeTest, WorkAWorkerQueuesAfterItsProcessEndedIsDroppedAndItsWritesAreRefused)
{
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gateOpen = false;
    std::atomic<bool> workerDone { false };
    std::atomic<bool> queuedBlockRan { false };
    std::atomic<bool> writeRefused { false };
    // Lets the test end A only once the worker is running, because work that has not started when
    // its process ends never runs.
    std::atomic<bool> workerStarted { false };
    std::filesystem::path notes;

    install("fl.test.a", [&] {
        const auto documents = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
            platform::NSUserDomainMask, true);
        // The path is taken while A is alive, so the later write targets A's own Documents folder.
        notes = std::filesystem::path(documents.at(0)) / "late.txt";
        platform::dispatch_async(platform::dispatch_get_global_queue(0), [&] {
            workerStarted = true;
            {
                std::unique_lock lock(gateMutex);
                gateOpened.wait_for(lock, fieldlark::test::kHangGuard, [&] { return gateOpen; });
            }
            // An empty result means the write was refused.
            writeRefused = !platform::NSData::writeToFileOptions("too late", notes, 0).hasValue();
            platform::dispatch_async(platform::dispatch_get_main_queue(), [&] { queuedBlockRan = true; });
            workerDone = true;
        });
    });
    ASSERT_TRUE(launch("fl.test.a"));
    // Work that has not started when its process ends never does; this one is under way.
    ASSERT_TRUE(runUntil([&] { return workerStarted.load(); }));
    // A ends while its worker is blocked on the gate; the worker's writes and queued work all come
    // after this point.
    phone->terminateApplication("fl.test.a");
    {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
        gateOpened.notify_all();
    }
    ASSERT_TRUE(runUntil([&] { return workerDone.load(); })) << "running work finishes";
    // One virtual second gives the main block a chance to run, had it been accepted.
    RunLoop::main().advance(1);
    EXPECT_FALSE(queuedBlockRan);
    EXPECT_TRUE(writeRefused);
    // The refused write left no file behind.
    EXPECT_FALSE(std::filesystem::exists(notes));
}

// Where and as which process an object that a block of an ended process held was let go of.
struct ReleaseProbe {
    // Kept outside the probe, so the test can still read it after the probe is destroyed.
    struct Record {
        std::atomic<bool> released { false };
        std::atomic<bool> onMainThread { false };
        // Stored only to be compared with the application's own pointer; it is never dereferenced.
        std::atomic<const platform::Process*> process { nullptr };
    };
    explicit ReleaseProbe(Record& record)
        : record(record)
    {
    }
    ~ReleaseProbe()
    {
        // Records the thread and the current process at the moment the probe is destroyed, not
        // when it was made.
        record.onMainThread = RunLoop::main().isMainThread();
        record.process = platform::Process::current().get();
        record.released = true;
    }
    // A reference, so the Record must outlive the probe; each row waits until released is set
    // before its Record goes out of scope.
    Record& record;
};

TEST_F(ProcessLifetimeTest, WhatAWorkerQueuesAfterItsProcessEndedIsLetGoOfOnTheMainThreadUnrun)
{
    // Work is handed to the main queue mostly to bring main-thread objects back there (a screen a
    // completion holds, a manager's last reference, a view). A block that a worker of an ended
    // process queues never runs, and what it holds must still end on the main thread.
    static const struct {
        const char* name;
        // Each row hands the block to a different kind of queue. The test expects the block to be
        // dropped unrun in every row, with what it holds released on the main thread.
        std::function<void(platform::dispatch_block_t block)> queue;
    } cases[] = {
        { "main queue",
            [](auto block) { platform::dispatch_async(platform::dispatch_get_main_queue(), std::move(block)); } },
        { "main queue after a delay",
            [](auto block) { platform::dispatch_after(30, platform::dispatch_get_main_queue(), std::move(block)); } },
        { "run loop", [](auto block) { RunLoop::main().post(std::move(block)); } },
        { "global queue",
            [](auto block) { platform::dispatch_async(platform::dispatch_get_global_queue(0), std::move(block)); } },
        { "serial queue",
            [](auto block) {
                platform::dispatch_async(platform::dispatch_queue_create("late", platform::DISPATCH_QUEUE_SERIAL),
                    std::move(block));
            } },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A distinct identifier per row, because every row installs a fresh application on the
        // same phone.
        const std::string identifier = "fl.test.release" + std::to_string(++number);
        std::mutex gateMutex;
        std::condition_variable gateOpened;
        bool gateOpen = false;
        std::atomic<bool> workerStarted { false };
        std::atomic<bool> workerDone { false };
        std::atomic<bool> blockRan { false };
        // The context pointer converts to a Process pointer here, so it can be compared with what
        // the probe records as Process::current().
        std::atomic<const platform::Process*> application { nullptr };
        ReleaseProbe::Record record;
        install(identifier, [&] {
            application = ApplicationContext::current().get();
            // The worker must be running before termination, so the block below is queued after A
            // has already ended.
            platform::dispatch_async(platform::dispatch_get_global_queue(0), [&] {
                workerStarted = true;
                {
                    std::unique_lock lock(gateMutex);
                    gateOpened.wait_for(lock, fieldlark::test::kHangGuard, [&] { return gateOpen; });
                }
                // The block holds the probe's only reference: it is moved all the way to the queue.
                platform::dispatch_block_t block
                    = [probe = std::make_shared<ReleaseProbe>(record), &blockRan] { blockRan = true; };
                // The block moves into the queue, so when the queue drops it, the probe loses its
                // last holder.
                c.queue(std::move(block));
                workerDone = true;
            });
        });
        ASSERT_TRUE(launch(identifier));
        ASSERT_TRUE(runUntil([&] { return workerStarted.load(); }));
        phone->terminateApplication(identifier);
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
            gateOpened.notify_all();
        }
        // Waits for the probe's destructor wherever it ran; the next checks say where.
        ASSERT_TRUE(runUntil([&] { return workerDone.load() && record.released.load(); }));
        // Sixty virtual seconds passes the 30-second delay of the delayed case, so a block that
        // had been kept would have run by now.
        RunLoop::main().advance(60);
        EXPECT_FALSE(blockRan);
        EXPECT_TRUE(record.onMainThread);
        // The probe must be destroyed with the ended application current, not whichever
        // application is now in front.
        EXPECT_EQ(record.process.load(), application.load()) << "let go of as the ended application";
    }
}

// An application's delegate holds its window, so the window goes when the delegate does.
class WindowedDelegate final : public TestApplicationDelegate {
public:
    using TestApplicationDelegate::TestApplicationDelegate;
    // The window lives only as long as the delegate, so the window's expiry shows that the ended
    // process's delegate was released.
    std::shared_ptr<platform::UIWindow> window;
};

// Hears the sheet's and the alert's calls and the application each one ran as.
class PanelDelegate final : public platform::UIActionSheetDelegate, public platform::UIAlertViewDelegate {
public:
    void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<platform::UIActionSheet>&, long) override
    {
        calls.push_back("sheet dismissed");
    }
    void willPresentAlertView(const std::shared_ptr<platform::UIAlertView>& alert) override
    {
        calls.push_back("alert " + alert->title().value_or("") + " shown");
        // Records which application was current when the alert was shown.
        presentedAs.push_back(ApplicationContext::current());
    }
    void alertViewWillDismissWithButtonIndex(const std::shared_ptr<platform::UIAlertView>&, long) override
    {
        calls.push_back("alert dismissed");
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<ApplicationContext>> presentedAs;
};

TEST_F(ProcessLifetimeTest, EndingAProcessTakesItsSheetAndAlertsOffTheScreenAndLetsThemGo)
{
    // The platform holds a panel while it shows, and the panel holds its dimmed layer, which holds
    // the panel in turn: left open when its application ends, a sheet or an alert would stay for
    // the phone's whole life with everything it reaches.
    auto delegate = std::make_shared<PanelDelegate>();
    std::weak_ptr<platform::UIWindow> windowA;
    std::weak_ptr<platform::UIActionSheet> sheet;
    std::weak_ptr<platform::UIAlertView> alertA;
    std::weak_ptr<platform::UIAlertView> waitingAlertA;
    // Held strongly, so the test can still check B's alert after B has ended.
    std::shared_ptr<platform::UIAlertView> alertB;
    const auto installWindowed
        = [&](const std::string& identifier, std::function<void(const std::shared_ptr<platform::UIWindow>&)> onWindow) {
              // A new WindowedDelegate is made at each launch, tagged with the identifier and
              // writing to the shared log.
              auto installed = phone->installApplication(testApplication(identifier, {}, [this, identifier, onWindow] {
                  auto made = std::make_shared<WindowedDelegate>(identifier, log);
                  // The delegate owns the hook, so the hook holds it weakly.
                  made->onLaunch = [weakDelegate = std::weak_ptr<WindowedDelegate>(made), onWindow](const auto&) {
                      // The hook runs from this delegate's own launch call, so the delegate exists
                      // and the lock succeeds.
                      const auto self = weakDelegate.lock();
                      self->window = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
                      self->window->makeKeyAndVisible();
                      onWindow(self->window);
                  };
                  return made;
              }));
              ASSERT_TRUE(installed.hasValue());
          };
    // A shows one sheet and two alerts; the second alert waits behind the first.
    installWindowed("fl.test.a", [&](const std::shared_ptr<platform::UIWindow>& window) {
        windowA = window;
        auto made = platform::UIActionSheet::create(std::nullopt, delegate, "Cancel", "Delete", {});
        made->showInView(window);
        sheet = made;
        auto first = platform::UIAlertView::create("A", "first", delegate, "OK", {});
        first->show();
        alertA = first;
        auto second = platform::UIAlertView::create("A2", "second", delegate, "OK", {});
        second->show();
        waitingAlertA = second;
    });
    // B's alert waits behind both of A's, because only one alert shows at a time.
    installWindowed("fl.test.b", [&](const std::shared_ptr<platform::UIWindow>&) {
        alertB = platform::UIAlertView::create("B", "waits", delegate, "OK", {});
        alertB->show();
    });
    ASSERT_TRUE(launch("fl.test.a"));
    ASSERT_TRUE(launch("fl.test.b"));
    // queuedAlerts includes the visible alert: three alerts exist, and all three are counted.
    ASSERT_EQ(platform::UIActionSheet::visibleSheets().size(), 1u);
    ASSERT_EQ(platform::UIAlertView::visibleAlert(), alertA.lock());
    ASSERT_EQ(platform::UIAlertView::queuedAlerts().size(), 3u);
    // Cleared so that only calls made during the terminations below are checked.
    delegate->calls.clear();
    delegate->presentedAs.clear();

    phone->terminateApplication("fl.test.a");
    EXPECT_TRUE(platform::UIActionSheet::visibleSheets().empty());
    EXPECT_TRUE(windowA.expired());
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(alertA.expired());
    EXPECT_TRUE(waitingAlertA.expired());
    // The other application's alert, waiting behind the ended one's, comes up as its own.
    EXPECT_EQ(platform::UIAlertView::visibleAlert(), alertB);
    // A's sheet and alerts go without any dismiss call; the only call is B's alert being shown.
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "alert B shown" });
    ASSERT_EQ(delegate->presentedAs.size(), 1u);
    // B's alert is shown with B's context current.
    EXPECT_EQ(delegate->presentedAs[0], phone->applicationContext("fl.test.b"));
    ASSERT_TRUE(alertB->superview());
    // B's alert is placed in the current key window.
    EXPECT_EQ(alertB->window(), platform::UIWindow::keyWindow());

    phone->terminateApplication("fl.test.b");
    EXPECT_TRUE(platform::UIAlertView::queuedAlerts().empty());
    // Ending B also takes its alert off the screen and empties the alert queue.
    EXPECT_FALSE(alertB->superview());
}

struct ExceptionCase {
    const char* name;
    // Raises NSException("FLTestException", "boom") from inside a task of the current application.
    std::function<void()> raiseFromATask;
};

// One test body, run once for each kind of task in the instantiation below.
class UncaughtExceptionTest : public ProcessLifetimeTest, public ::testing::WithParamInterface<ExceptionCase> { };

// raise throws, so this function never returns normally.
[[noreturn]] void raiseTestException() { platform::NSException::exceptionWithName("FLTestException", "boom").raise(); }

TEST_P(UncaughtExceptionTest, EndsOnlyTheApplicationThatRaisedAfterItsHandler)
{
    std::mutex handledMutex;
    std::vector<std::string> handled;
    // A's hook installs A's handler first and only then starts the task that raises.
    install("fl.test.a", [&] {
        platform::NSSetUncaughtExceptionHandler([&](const platform::NSException& exception) {
            std::lock_guard lock(handledMutex);
            handled.push_back(exception.name() + ": " + exception.reason());
        });
        GetParam().raiseFromATask();
    });
    // B installs a handler of its own, which must never run because the exception is A's.
    bool bHandlerCalled = false;
    install("fl.test.b",
        [&] { platform::NSSetUncaughtExceptionHandler([&](const platform::NSException&) { bHandlerCalled = true; }); });
    // B is launched first, so A is in front when it raises.
    ASSERT_TRUE(launch("fl.test.b"));
    ASSERT_TRUE(launch("fl.test.a"));

    // Ten virtual seconds lets the 5-second timer case fire; the queued blocks become due as soon
    // as the loop runs.
    RunLoop::main().advance(10);
    // Waits until the phone no longer lists A, which means the exception ended its process.
    ASSERT_TRUE(runUntil([&] { return !phone->application("fl.test.a"); }));
    // Advancing further would let anything A left behind run again; the handler must still have
    // been called exactly once.
    RunLoop::main().advance(120);
    {
        std::lock_guard lock(handledMutex);
        EXPECT_EQ(handled, std::vector<std::string> { "FLTestException: boom" });
    }
    EXPECT_FALSE(bHandlerCalled);
    EXPECT_NE(phone->application("fl.test.b"), nullptr) << "the other application keeps running";
    // After the front application ended, no application is in front.
    EXPECT_EQ(phone->frontApplicationIdentifier(), std::nullopt) << "the home screen shows";

    // A relaunch works; this time the task does not raise.
    launchHooks_["fl.test.a"] = nullptr;
    // The hook was cleared before this launch, so this time nothing raises and A stays in front.
    ASSERT_TRUE(launch("fl.test.a"));
    EXPECT_NE(phone->application("fl.test.a"), nullptr);
    EXPECT_EQ(phone->frontApplicationIdentifier(), "fl.test.a");
}

// Each case raises from a different kind of task, and each test is named after the case.
INSTANTIATE_TEST_SUITE_P(Tasks, UncaughtExceptionTest,
    ::testing::Values(ExceptionCase { "MainQueueBlock",
                          [] {
                              platform::dispatch_async(platform::dispatch_get_main_queue(),
                                  [] { raiseTestException(); });
                          } },
        ExceptionCase { "GlobalQueueBlock",
            [] { platform::dispatch_async(platform::dispatch_get_global_queue(0), [] { raiseTestException(); }); } },
        ExceptionCase { "SerialQueueBlock",
            [] {
                platform::dispatch_async(platform::dispatch_queue_create("fl.test.serial",
                                             platform::DISPATCH_QUEUE_SERIAL),
                    [] { raiseTestException(); });
            } },
        ExceptionCase { "Timer",
            [] {
                // A one-shot 5-second timer with no target; it raises when it fires.
                platform::NSTimer::scheduledTimerWithTimeInterval(
                    5, nullptr, [](platform::NSTimer&) { raiseTestException(); }, false);
            } },
        ExceptionCase { "Operation",
            [] { platform::NSOperationQueue::create()->addOperationWithBlock([] { raiseTestException(); }); } }),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace fieldlark::test
