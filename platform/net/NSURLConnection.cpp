#include "platform/net/NSURLConnection.h"

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"

#include <condition_variable>
#include <mutex>

namespace platform {

void NSURLConnection::sendAsynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
    std::shared_ptr<NSOperationQueue> queue, CompletionHandler completionHandler)
{
    // A session of its own per load: its unfinished task holds it, and invalidating it at once
    // lets it go as soon as the task has completed.
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
        nullptr, std::move(queue));
    session
        ->dataTaskWithRequest(request,
            [completionHandler = std::move(completionHandler)](std::optional<std::string> data,
                std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error) {
                if (completionHandler)
                    completionHandler(std::move(response), std::move(data), std::move(error));
            })
        ->resume();
    session->finishTasksAndInvalidate();
}

std::optional<std::string> NSURLConnection::sendSynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
    std::shared_ptr<NSHTTPURLResponse>* returningResponse, std::optional<NSError>* error)
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::shared_ptr<NSHTTPURLResponse> response;
        std::optional<std::string> data;
        std::optional<NSError> error;
    };
    auto outcome = std::make_shared<Outcome>();
    // The completion runs on the load's own serial queue, another worker than the caller's.
    sendAsynchronousRequest(request, nullptr,
        [outcome](std::shared_ptr<NSHTTPURLResponse> response, std::optional<std::string> data, std::optional<NSError> failure) {
            std::lock_guard lock(outcome->mutex);
            outcome->response = std::move(response);
            outcome->data = std::move(data);
            outcome->error = std::move(failure);
            outcome->finished = true;
            outcome->done.notify_all();
        });
    std::unique_lock lock(outcome->mutex);
    outcome->done.wait(lock, [&] { return outcome->finished; });
    if (returningResponse)
        *returningResponse = outcome->response;
    if (error)
        *error = outcome->error;
    return std::move(outcome->data);
}

} // namespace platform
