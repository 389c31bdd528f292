#include "platform/net/NSURLConnection.h"

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/SynchronousLoad.h"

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
    detail::SynchronousLoad::Outcome outcome = detail::SynchronousLoad::run(request);
    if (returningResponse)
        *returningResponse = std::move(outcome.response);
    if (error)
        *error = std::move(outcome.error);
    return std::move(outcome.data);
}

} // namespace platform
