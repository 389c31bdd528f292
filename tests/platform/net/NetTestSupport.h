#pragma once

// Shared pieces of the URL-loading tests: a fixture with a fresh main loop (virtual clock) and a
// loopback server, and a recorder for completions delivered on the main queue.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/HangGuard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataDelegate.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/platform/net/LoopbackServer.h"

namespace fieldlark::test {

// What one completion block received, and how often it ran. Filled on the main thread.
struct Completion {
    int calls = 0;
    std::optional<std::string> data;
    std::shared_ptr<platform::NSHTTPURLResponse> response;
    std::optional<platform::NSError> error;
    bool onMainThread = false;
};

inline platform::NSURLSession::CompletionHandler recordInto(const std::shared_ptr<Completion>& completion)
{
    return [completion](std::optional<std::string> data, std::shared_ptr<platform::NSHTTPURLResponse> response,
               std::optional<platform::NSError> error) {
        ++completion->calls;
        completion->data = std::move(data);
        completion->response = std::move(response);
        completion->error = std::move(error);
        completion->onMainThread = platform::RunLoop::main().isMainThread();
    };
}

// What a session delegate was told, kept apart from the delegate so a test can read it after the
// session has let the delegate go. Filled on the main thread.
struct DelegateLog {
    std::vector<std::string> events; // "response", "data", "complete", "invalid", in order
    std::string body;
    int chunks = 0;
    std::map<unsigned long, int> completions; // task identifier -> completions received
    std::map<unsigned long, std::optional<platform::NSError>> errors;
    long statusCode = 0;
    bool invalidated = false;
};

class RecordingDelegate : public platform::NSURLSessionDataDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<DelegateLog> log)
        : log_(std::move(log))
    {
    }

    // How the delegate answers a response: at once with `disposition`, or, with `answerLater`,
    // only when the test calls `answer`.
    platform::NSURLSessionResponseDisposition disposition = platform::NSURLSessionResponseAllow;
    bool answerLater = false;
    void answer(platform::NSURLSessionResponseDisposition value)
    {
        auto pending = std::move(pending_);
        pending_ = nullptr;
        if (pending)
            pending(value);
    }

    void URLSessionDataTaskDidReceiveResponseCompletionHandler(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionDataTask>&,
        const std::shared_ptr<platform::NSHTTPURLResponse>& response,
        std::function<void(platform::NSURLSessionResponseDisposition)> completionHandler) override
    {
        log_->events.push_back("response");
        log_->statusCode = response->statusCode();
        if (answerLater)
            pending_ = std::move(completionHandler);
        else
            completionHandler(disposition);
    }
    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionDataTask>&, const std::string& data) override
    {
        if (log_->events.empty() || log_->events.back() != "data")
            log_->events.push_back("data");
        log_->body += data;
        ++log_->chunks;
    }
    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>&,
        const std::shared_ptr<platform::NSURLSessionTask>& task, const std::optional<platform::NSError>& error) override
    {
        log_->events.push_back("complete");
        ++log_->completions[task->taskIdentifier()];
        log_->errors[task->taskIdentifier()] = error;
    }
    void URLSessionDidBecomeInvalidWithError(const std::shared_ptr<platform::NSURLSession>&,
        const std::optional<platform::NSError>&) override
    {
        log_->events.push_back("invalid");
        log_->invalidated = true;
    }

private:
    std::shared_ptr<DelegateLog> log_;
    std::function<void(platform::NSURLSessionResponseDisposition)> pending_;
};

inline std::shared_ptr<platform::NSMutableURLRequest> requestFor(const std::string& address)
{
    auto url = platform::NSURL::URLWithString(address);
    EXPECT_TRUE(url) << address;
    return platform::NSMutableURLRequest::requestWithURL(url);
}

inline std::shared_ptr<platform::NSURLSession> mainQueueSession(
    std::shared_ptr<platform::NSURLSessionDelegate> delegate = nullptr)
{
    return platform::NSURLSession::
        sessionWithConfiguration(platform::NSURLSessionConfiguration::defaultSessionConfiguration(),
            std::move(delegate), platform::NSOperationQueue::mainQueue());
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().resetForTesting();
        server = std::make_unique<LoopbackServer>();
    }

    void TearDown() override
    {
        server->stop();
        // Main-queue deliveries still pending belong to this test: the next test's reset of the
        // loop would drop them half-way.
        fieldlark::test::runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        platform::NetworkHostMap::shared().resetForTesting();
    }

    std::string url(const std::string& path) const { return server->baseURL() + path; }

    // Runs the main loop until the completion has run, failing the test when it does not come.
    static void waitFor(const std::shared_ptr<Completion>& completion)
    {
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return completion->calls > 0; })) << "the completion never ran";
    }

    void waitForArrivals(std::size_t count) const
    {
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return server->arrivals() >= count; }))
            << "the server never received the request";
    }

    std::unique_ptr<LoopbackServer> server;
};

} // namespace fieldlark::test
