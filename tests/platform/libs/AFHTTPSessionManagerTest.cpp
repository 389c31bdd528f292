#include "platform/libs/AFHTTPSessionManager.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/libs/AFHTTPResponseSerializer.h"

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSessionDataTask.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace platform;
using nlohmann::json;

namespace {

// A loopback server that records what arrives: /echo answers 200 {"ok":true}, /fail answers 500
// with a JSON body, /page answers 200 text/html, /hold waits until the test opens the gate.
class FormServer {
public:
    struct Arrival {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> params;
        std::string body;
        std::string contentType;
    };

    FormServer()
    {
        const auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(R"({"ok":true})", "application/json");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        server_.Post("/fail", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 500;
            response.set_content(R"({"code":500,"msg":"服务器繁忙"})", "application/json");
        });
        server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html></html>", "text/html");
        });
        server_.Get("/hold", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            std::unique_lock lock(mutex_);
            gateOpened_.wait(lock, [this] { return gateOpen_; });
            response.set_content("late", "text/plain");
        });
        // One request per connection: an idle kept-alive connection would hold `stop` for the
        // server's whole keep-alive time-out.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FormServer()
    {
        openGate();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<Arrival> arrivals() const
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    void openGate()
    {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        gateOpened_.notify_all();
    }

private:
    void record(const httplib::Request& request)
    {
        Arrival arrival { request.method, request.path, {}, request.body, request.get_header_value("Content-Type") };
        for (const auto& [key, value] : request.params)
            arrival.params.emplace(key, value);
        std::lock_guard lock(mutex_);
        arrivals_.push_back(std::move(arrival));
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable gateOpened_;
    bool gateOpen_ = false;
    std::vector<Arrival> arrivals_;
};

// Which block of a task ran, how often, on which thread, and with what.
struct Outcome {
    int successes = 0;
    int failures = 0;
    bool onMainThread = false;
    std::optional<std::string> body;
    std::optional<NSError> error;
    bool hadTask = false;

    int calls() const { return successes + failures; }
};

class AFHTTPSessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    static AFHTTPSessionManager::Success succeedInto(const std::shared_ptr<Outcome>& outcome)
    {
        return [outcome](const std::shared_ptr<NSURLSessionDataTask>& task, const std::optional<std::string>& body) {
            ++outcome->successes;
            outcome->onMainThread = RunLoop::main().isMainThread();
            outcome->body = body;
            outcome->hadTask = task != nullptr;
        };
    }
    static AFHTTPSessionManager::Failure failInto(const std::shared_ptr<Outcome>& outcome)
    {
        return [outcome](const std::shared_ptr<NSURLSessionDataTask>& task, const NSError& error) {
            ++outcome->failures;
            outcome->onMainThread = RunLoop::main().isMainThread();
            outcome->error = error;
            outcome->hadTask = task != nullptr;
        };
    }
    static bool waitFor(const std::shared_ptr<Outcome>& outcome)
    {
        return fieldlark::test::runUntil([&] { return outcome->calls() > 0; });
    }

    FormServer server;
};

TEST(AFQueryStringTest, ParametersBecomeOneEscapedField)
{
    static const struct {
        const char* name;
        json parameters;
        std::string expected;
    } cases[] = {
        { "keys in ascending order", { { "b", "2" }, { "a", "1" } }, "a=1&b=2" },
        { "characters that would end a field are escaped", { { "q", "a b&c=d+e/f?g#h" } },
            "q=a%20b%26c%3Dd%2Be%2Ff%3Fg%23h" },
        { "Chinese in UTF-8", { { "remark", "好" } }, "remark=%E5%A5%BD" },
        { "numbers and booleans", { { "n", 12 }, { "ms", 1436112000000LL }, { "t", true } },
            "ms=1436112000000&n=12&t=1" },
        { "null is the bare key", { { "flag", nullptr }, { "x", "1" } }, "flag&x=1" },
        { "nested object", { { "user", { { "id", "7" }, { "name", "a" } } } }, "user[id]=7&user[name]=a" },
        { "array", { { "ids", { 1, 2 } } }, "ids[]=1&ids[]=2" },
        { "empty value", { { "empty", "" } }, "empty=" },
        { "not an object", json::array({ 1, 2 }), "" },
        { "damaged UTF-8 is sent repaired", { { "v", std::string("a\xFF") } }, "v=a%EF%BF%BD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AFQueryStringFromParameters(c.parameters), c.expected);
    }
}

TEST(AFHTTPRequestSerializerTest, ParametersGoIntoTheQueryOrTheBodyByMethod)
{
    auto serializer = AFHTTPRequestSerializer::serializer();
    serializer->setValue(std::string("jd_u1"), "pin");
    EXPECT_TRUE(serializer->valueForHTTPHeaderField("User-Agent"));
    EXPECT_TRUE(serializer->valueForHTTPHeaderField("Accept-Language"));

    auto get = serializer->requestWithMethod("GET", "http://notice.fieldlark.test/list?type=1", { { "page", 2 } });
    ASSERT_TRUE(get.hasValue());
    EXPECT_EQ(get.value()->URL()->absoluteString(), "http://notice.fieldlark.test/list?type=1&page=2");
    EXPECT_FALSE(get.value()->HTTPBody());
    EXPECT_EQ(get.value()->valueForHTTPHeaderField("pin"), "jd_u1");

    auto post = serializer->requestWithMethod("POST", "http://delivery.fieldlark.test/pzt/x", { { "a", "1 2" } });
    ASSERT_TRUE(post.hasValue());
    EXPECT_EQ(post.value()->URL()->absoluteString(), "http://delivery.fieldlark.test/pzt/x");
    EXPECT_EQ(post.value()->HTTPBody(), "a=1%202");
    EXPECT_EQ(post.value()->valueForHTTPHeaderField("Content-Type"),
        "application/x-www-form-urlencoded; charset=utf-8");

    serializer->setValue(std::nullopt, "pin");
    EXPECT_FALSE(serializer->requestWithMethod("GET", "http://x.test/").value()->valueForHTTPHeaderField("pin"));

    auto bad = serializer->requestWithMethod("GET", "not a url at all");
    ASSERT_FALSE(bad.hasValue());
    EXPECT_EQ(bad.error().domain(), NSURLErrorDomain);
    EXPECT_EQ(bad.error().code(), NSURLErrorBadURL);
}

TEST_F(AFHTTPSessionManagerTest, GetAndPostArriveAsMadeAndSucceedOnTheMainQueue)
{
    auto manager = AFHTTPSessionManager::manager();
    auto got = std::make_shared<Outcome>();
    auto task = manager->GET(server.url("/echo"), { { "noticeType", "1" }, { "lastRequestTime", "0" } },
        succeedInto(got), failInto(got));
    ASSERT_TRUE(task);
    ASSERT_TRUE(waitFor(got));
    EXPECT_EQ(got->successes, 1);
    EXPECT_TRUE(got->onMainThread);
    EXPECT_TRUE(got->hadTask);
    EXPECT_EQ(got->body, R"({"ok":true})");

    auto posted = std::make_shared<Outcome>();
    manager->POST(server.url("/echo"), { { "qhAccount", "u1" }, { "remark", "好 x" } }, succeedInto(posted),
        failInto(posted));
    ASSERT_TRUE(waitFor(posted));
    EXPECT_EQ(posted->successes, 1);

    const auto arrivals = server.arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].method, "GET");
    EXPECT_EQ(arrivals[0].params,
        (std::multimap<std::string, std::string> { { "lastRequestTime", "0" }, { "noticeType", "1" } }));
    EXPECT_EQ(arrivals[1].method, "POST");
    EXPECT_EQ(arrivals[1].body, "qhAccount=u1&remark=%E5%A5%BD%20x");
    EXPECT_EQ(arrivals[1].params,
        (std::multimap<std::string, std::string> { { "qhAccount", "u1" }, { "remark", "好 x" } }));
    EXPECT_EQ(arrivals[1].contentType, "application/x-www-form-urlencoded; charset=utf-8");
}

TEST_F(AFHTTPSessionManagerTest, RejectedRepliesAndUnbuildableRequestsFailOnce)
{
    auto manager = AFHTTPSessionManager::manager();

    auto serverError = std::make_shared<Outcome>();
    manager->POST(server.url("/fail"), json::object(), succeedInto(serverError), failInto(serverError));
    ASSERT_TRUE(waitFor(serverError));
    ASSERT_EQ(serverError->failures, 1);
    EXPECT_EQ(serverError->error->domain(), AFURLResponseSerializationErrorDomain);
    EXPECT_EQ(serverError->error->code(), NSURLErrorBadServerResponse);
    EXPECT_EQ(serverError->error->userInfo().value(AFNetworkingOperationFailingURLResponseStatusCodeErrorKey, 0), 500);
    EXPECT_EQ(serverError->error->userInfo().value(AFNetworkingOperationFailingURLResponseDataErrorKey, ""),
        R"({"code":500,"msg":"服务器繁忙"})");

    auto serializer = AFHTTPResponseSerializer::serializer();
    serializer->setAcceptableContentTypes(std::set<std::string> { "application/json" });
    manager->setResponseSerializer(serializer);
    auto wrongType = std::make_shared<Outcome>();
    manager->GET(server.url("/page"), nullptr, succeedInto(wrongType), failInto(wrongType));
    ASSERT_TRUE(waitFor(wrongType));
    ASSERT_EQ(wrongType->failures, 1);
    EXPECT_EQ(wrongType->error->code(), NSURLErrorCannotDecodeContentData);

    auto unbuildable = std::make_shared<Outcome>();
    EXPECT_FALSE(manager->GET("not a url at all", nullptr, succeedInto(unbuildable), failInto(unbuildable)));
    EXPECT_EQ(unbuildable->calls(), 0) << "the failure comes on the completion queue, not inside the call";
    ASSERT_TRUE(waitFor(unbuildable));
    EXPECT_EQ(unbuildable->failures, 1);
    EXPECT_FALSE(unbuildable->hadTask);
    EXPECT_EQ(unbuildable->error->code(), NSURLErrorBadURL);

    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_EQ(serverError->calls() + wrongType->calls() + unbuildable->calls(), 3);
}

TEST_F(AFHTTPSessionManagerTest, InvalidatingWithCancellingFailsTheRunningTaskAsCancelled)
{
    auto manager = AFHTTPSessionManager::manager();
    auto held = std::make_shared<Outcome>();
    manager->GET(server.url("/hold"), nullptr, succeedInto(held), failInto(held));
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return server.arrivals().size() == 1; }));
    manager->invalidateSessionCancelingTasks(true);
    ASSERT_TRUE(waitFor(held));
    ASSERT_EQ(held->failures, 1);
    EXPECT_EQ(held->error->code(), NSURLErrorCancelled);
    server.openGate();
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_EQ(held->calls(), 1);
}

TEST_F(AFHTTPSessionManagerTest, TheCallersBlocksAreReleasedOnTheCompletionQueue)
{
    // A screen's blocks keep the screen; the screen must never be let go on a loader thread.
    struct Screen {
        ~Screen() { releasedOnMainThread = RunLoop::main().isMainThread(); }
        bool& releasedOnMainThread;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        bool releasedOnMainThread = false;
        auto screen = std::shared_ptr<Screen>(new Screen { releasedOnMainThread });
        std::weak_ptr<Screen> watch = screen;
        auto outcome = std::make_shared<Outcome>();
        {
            auto manager = AFHTTPSessionManager::manager();
            auto success = succeedInto(outcome);
            manager->GET(
                server.url("/echo"), nullptr,
                [screen, success](const auto& task, const auto& body) { success(task, body); }, failInto(outcome));
        }
        screen.reset();
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return watch.expired(); }));
        EXPECT_TRUE(releasedOnMainThread);
    }
}

} // namespace
