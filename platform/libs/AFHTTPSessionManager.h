#pragma once

// The HTTP library's session manager: one URL session (its delegate queue a private operation
// queue of one operation at a time), a request serialiser that builds each request and a response
// serialiser that judges each reply, and GET and POST operations whose success or failure block
// runs on the completion queue (the main queue unless one is set).
//
// Every task ends in exactly one of its two blocks: success with the task and the response object
// (the body's bytes with the plain serialiser), or failure with the task and an error — the
// transfer's error (cancellation included) or the serialiser's rejection. A request that cannot
// be built fails at once, on the completion queue, with no task.
//
// The manager holds its session; a running task holds the session and its own blocks, so blocks
// that capture the manager keep it until the task has ended. Invalidation ends the session: with
// cancelling, the running tasks fail as cancelled; without, they finish first. Blocks run with
// whatever they captured; the manager itself captures nothing of its callers.
//
//   auto manager = AFHTTPSessionManager::manager();
//   manager->GET(address, {{"os", "ios"}},
//       [](const auto& task, const std::optional<std::string>& body) { ... },
//       [](const auto& task, const NSError& error) { ... });

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class AFHTTPRequestSerializer;
class AFHTTPResponseSerializer;
class DispatchQueue;
class NSOperationQueue;

class AFHTTPSessionManager : public std::enable_shared_from_this<AFHTTPSessionManager> {
public:
    using Success = std::function<void(const std::shared_ptr<NSURLSessionDataTask>& task,
        const std::optional<std::string>& responseObject)>;
    // The task is null when the request could not be built.
    using Failure = std::function<void(const std::shared_ptr<NSURLSessionDataTask>& task, const NSError& error)>;
    using CompletionHandler = std::function<void(const std::shared_ptr<NSHTTPURLResponse>& response,
        const std::optional<std::string>& responseObject, const std::optional<NSError>& error)>;

    // A manager with the default configuration and the plain serialisers.
    static std::shared_ptr<AFHTTPSessionManager> manager();
    static std::shared_ptr<AFHTTPSessionManager> initWithSessionConfiguration(
        std::shared_ptr<NSURLSessionConfiguration> configuration);

    ~AFHTTPSessionManager();
    AFHTTPSessionManager(const AFHTTPSessionManager&) = delete;
    AFHTTPSessionManager& operator=(const AFHTTPSessionManager&) = delete;

    const std::shared_ptr<AFHTTPRequestSerializer>& requestSerializer() const { return requestSerializer_; }
    void setRequestSerializer(std::shared_ptr<AFHTTPRequestSerializer> serializer);
    const std::shared_ptr<AFHTTPResponseSerializer>& responseSerializer() const { return responseSerializer_; }
    void setResponseSerializer(std::shared_ptr<AFHTTPResponseSerializer> serializer);

    const std::shared_ptr<NSURLSession>& session() const { return session_; }
    const std::shared_ptr<NSOperationQueue>& operationQueue() const { return operationQueue_; }
    // Null: the main queue.
    const std::shared_ptr<DispatchQueue>& completionQueue() const { return completionQueue_; }
    void setCompletionQueue(std::shared_ptr<DispatchQueue> queue) { completionQueue_ = std::move(queue); }

    // GET:parameters:success:failure: — parameters in the query string. The task is resumed.
    std::shared_ptr<NSURLSessionDataTask> GET(const std::string& URLString, const nlohmann::json& parameters,
        Success success, Failure failure);
    // POST:parameters:success:failure: — parameters as a form-encoded body. The task is resumed.
    std::shared_ptr<NSURLSessionDataTask> POST(const std::string& URLString, const nlohmann::json& parameters,
        Success success, Failure failure);

    // dataTaskWithRequest:completionHandler: — not resumed; the handler runs on the completion
    // queue with the serialised reply.
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const std::shared_ptr<NSURLRequest>& request,
        CompletionHandler completionHandler);

    // invalidateSessionCancelingTasks: — see the header comment.
    void invalidateSessionCancelingTasks(bool cancelPendingTasks);

private:
    explicit AFHTTPSessionManager(std::shared_ptr<NSURLSessionConfiguration> configuration);
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithHTTPMethod(const std::string& method,
        const std::string& URLString, const nlohmann::json& parameters, Success success, Failure failure);
    std::shared_ptr<DispatchQueue> deliveryQueue() const;

    std::shared_ptr<NSOperationQueue> operationQueue_;
    std::shared_ptr<NSURLSession> session_;
    std::shared_ptr<AFHTTPRequestSerializer> requestSerializer_;
    std::shared_ptr<AFHTTPResponseSerializer> responseSerializer_;
    std::shared_ptr<DispatchQueue> completionQueue_;
};

} // namespace platform
