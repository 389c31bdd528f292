#include "Common/net/TaskDelegate.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSJSONSerialization.h"

namespace {

// The queue and the group are the application's, made once in its process and gone with it.
struct SessionManagerQueues {
    const std::shared_ptr<platform::DispatchQueue> processing
        = platform::DispatchQueue::create("qh.hvk.networking.session.manager.processing",
            platform::DispatchQueue::Kind::Concurrent);
    const std::shared_ptr<platform::DispatchGroup> completion = platform::DispatchGroup::create();
};

std::shared_ptr<SessionManagerQueues> sessionManagerQueues()
{
    return platform::ApplicationContext::current()->shared<SessionManagerQueues>(
        [] { return std::make_shared<SessionManagerQueues>(); });
}

} // namespace

std::shared_ptr<TaskDelegate> TaskDelegate::create() { return std::shared_ptr<TaskDelegate>(new TaskDelegate()); }

std::mutex& TaskDelegate::creationLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<platform::DispatchQueue> TaskDelegate::processingQueue() { return sessionManagerQueues()->processing; }

std::shared_ptr<platform::DispatchGroup> TaskDelegate::completionGroup() { return sessionManagerQueues()->completion; }

void TaskDelegate::URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>&,
    const std::shared_ptr<platform::NSURLSessionDataTask>&, const std::string& data)
{
    mutableData_ += data;
}

void TaskDelegate::URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>&,
    const std::shared_ptr<platform::NSURLSessionTask>&, const std::optional<platform::NSError>& error)
{
    CompletionHandler handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (error) {
        deliverError(std::move(handler), *error);
        return;
    }
    // Nothing waits for the decoding: run from where the reply was delivered once this call has
    // returned, it spares the reply the wake of another worker first.
    processingQueue()->asyncAfterCurrentItem([body = std::move(mutableData_), handler = std::move(handler)]() mutable {
        // Deliberately blind to the HTTP status, and a body that is not JSON is no object and no
        // error: the screens judge the envelope (HVKReplyEnvelope) themselves.
        std::optional<nlohmann::json> object;
        auto decoded = platform::NSJSONSerialization::JSONObjectWithData(body);
        if (decoded.hasValue())
            object = std::move(decoded).value();
        completionGroup()->async(platform::DispatchQueue::mainQueue(),
            [handler = std::move(handler), object = std::move(object)]() mutable {
                if (handler)
                    handler(std::move(object), std::nullopt);
            });
    });
    mutableData_.clear();
}

void TaskDelegate::deliverError(CompletionHandler handler, platform::NSError error)
{
    completionGroup()->async(platform::DispatchQueue::mainQueue(),
        [handler = std::move(handler), error = std::move(error)]() mutable {
            if (handler)
                handler(std::nullopt, std::move(error));
        });
}
