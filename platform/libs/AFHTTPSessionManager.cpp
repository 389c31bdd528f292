#include "platform/libs/AFHTTPSessionManager.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/libs/AFHTTPResponseSerializer.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"

namespace platform {

std::shared_ptr<AFHTTPSessionManager> AFHTTPSessionManager::manager() { return initWithSessionConfiguration(nullptr); }

std::shared_ptr<AFHTTPSessionManager> AFHTTPSessionManager::initWithSessionConfiguration(
    std::shared_ptr<NSURLSessionConfiguration> configuration)
{
    return std::shared_ptr<AFHTTPSessionManager>(new AFHTTPSessionManager(std::move(configuration)));
}

AFHTTPSessionManager::AFHTTPSessionManager(std::shared_ptr<NSURLSessionConfiguration> configuration)
    : operationQueue_(NSOperationQueue::create())
    , requestSerializer_(AFHTTPRequestSerializer::serializer())
    , responseSerializer_(AFHTTPResponseSerializer::serializer())
{
    operationQueue_->setName("AFHTTPSessionManager delegate queue");
    operationQueue_->setMaxConcurrentOperationCount(1);
    if (!configuration)
        configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    // The session has no delegate: every task reports through its own completion block, so the
    // session never holds this manager.
    session_ = NSURLSession::sessionWithConfiguration(std::move(configuration), nullptr, operationQueue_);
}

AFHTTPSessionManager::~AFHTTPSessionManager() = default;

void AFHTTPSessionManager::setRequestSerializer(std::shared_ptr<AFHTTPRequestSerializer> serializer)
{
    if (serializer)
        requestSerializer_ = std::move(serializer);
}

void AFHTTPSessionManager::setResponseSerializer(std::shared_ptr<AFHTTPResponseSerializer> serializer)
{
    if (serializer)
        responseSerializer_ = std::move(serializer);
}

std::shared_ptr<DispatchQueue> AFHTTPSessionManager::deliveryQueue() const
{
    return completionQueue_ ? completionQueue_ : DispatchQueue::mainQueue();
}

std::shared_ptr<NSURLSessionDataTask> AFHTTPSessionManager::GET(const std::string& URLString,
    const nlohmann::json& parameters, Success success, Failure failure)
{
    return dataTaskWithHTTPMethod("GET", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<NSURLSessionDataTask> AFHTTPSessionManager::POST(const std::string& URLString,
    const nlohmann::json& parameters, Success success, Failure failure)
{
    return dataTaskWithHTTPMethod("POST", URLString, parameters, std::move(success), std::move(failure));
}

std::shared_ptr<NSURLSessionDataTask> AFHTTPSessionManager::dataTaskWithHTTPMethod(const std::string& method,
    const std::string& URLString, const nlohmann::json& parameters, Success success, Failure failure)
{
    auto request = requestSerializer_->requestWithMethod(method, URLString, parameters);
    if (!request.hasValue()) {
        deliveryQueue()->async([failure = std::move(failure), error = request.error()] {
            if (failure)
                failure(nullptr, error);
        });
        return nullptr;
    }

    // The task is handed to the blocks; it is known only once made, so the completion reads it
    // from a slot filled right after. The slot holds it weakly: the session keeps the task alive
    // until its completion has run, and a strong hold here would never be let go.
    auto slot = std::make_shared<std::weak_ptr<NSURLSessionDataTask>>();
    auto task = dataTaskWithRequest(request.value(),
        [slot, success = std::move(success), failure = std::move(failure)](const std::shared_ptr<NSHTTPURLResponse>&,
            const std::optional<std::string>& responseObject, const std::optional<NSError>& error) {
            const auto task = slot->lock();
            if (error) {
                if (failure)
                    failure(task, *error);
            } else if (success) {
                success(task, responseObject);
            }
        });
    *slot = task;
    task->resume();
    return task;
}

std::shared_ptr<NSURLSessionDataTask> AFHTTPSessionManager::dataTaskWithRequest(const std::shared_ptr<NSURLRequest>&
                                                                                    request,
    CompletionHandler completionHandler)
{
    auto serializer = responseSerializer_;
    auto queue = deliveryQueue();
    // Runs on the session's delegate queue: the reply is judged there, and the caller's handler
    // goes to the completion queue. The handler is moved, not copied, into the work posted there:
    // its captures (a screen that made the request, say) are then released on the completion
    // queue, never on the delegate queue's worker. The session calls this block once.
    return session_->dataTaskWithRequest(request,
        [serializer = std::move(serializer), queue = std::move(queue),
            completionHandler = std::move(completionHandler)](std::optional<std::string> data,
            std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error) mutable {
            AFSerializedResponse serialized;
            if (error)
                serialized.error = std::move(error);
            else
                serialized = serializer->responseObjectForResponse(response, data);
            queue->async([completionHandler = std::move(completionHandler), response = std::move(response),
                             serialized = std::move(serialized)] {
                if (completionHandler)
                    completionHandler(response, serialized.responseObject, serialized.error);
            });
        });
}

void AFHTTPSessionManager::invalidateSessionCancelingTasks(bool cancelPendingTasks)
{
    if (cancelPendingTasks)
        session_->invalidateAndCancel();
    else
        session_->finishTasksAndInvalidate();
}

} // namespace platform
