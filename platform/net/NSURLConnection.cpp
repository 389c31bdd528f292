#include "platform/net/NSURLConnection.h"

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataDelegate.h"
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

namespace platform {

// The session's delegate for one connection: it holds the connection (and through it the
// connection's delegate) until the task has completed, which is what keeps a connection nobody
// else holds alive while it loads. The session lets go of it once invalidated and done.
class NSURLConnection::SessionDelegate : public NSURLSessionDataDelegate {
public:
    explicit SessionDelegate(std::shared_ptr<NSURLConnection> connection)
        : connection_(std::move(connection))
    {
    }

    // A session dropped without a last report (its application ended while it loaded) lets go of
    // the connection's delegate here, so a delegate that holds its connection is not kept alive by
    // it for good.
    ~SessionDelegate() override
    {
        if (connection_) {
            connection_->delegate_.reset();
            connection_->task_.reset();
        }
    }

    void URLSessionDataTaskDidReceiveResponseCompletionHandler(const std::shared_ptr<NSURLSession>&,
        const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<NSHTTPURLResponse>& response,
        std::function<void(NSURLSessionResponseDisposition)> completionHandler) override
    {
        if (auto connection = connection_) {
            connection->reportBodySent();
            // Taken again: the delegate may have cancelled the connection in the call above.
            if (auto delegate = connection->delegate_)
                delegate->connectionDidReceiveResponse(*connection, response);
        }
        completionHandler(NSURLSessionResponseAllow);
    }

    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<NSURLSession>&,
        const std::shared_ptr<NSURLSessionDataTask>&, const std::string& data) override
    {
        if (!connection_)
            return;
        if (auto delegate = connection_->delegate_)
            delegate->connectionDidReceiveData(*connection_, data);
    }

    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<NSURLSession>&,
        const std::shared_ptr<NSURLSessionTask>&, const std::optional<NSError>& error) override
    {
        // The last report: the connection and its delegate are let go after it.
        auto connection = std::move(connection_);
        if (!connection)
            return;
        auto delegate = std::move(connection->delegate_);
        connection->task_.reset();
        if (!delegate)
            return;
        if (error)
            delegate->connectionDidFailWithError(*connection, *error);
        else
            delegate->connectionDidFinishLoading(*connection);
    }

private:
    std::shared_ptr<NSURLConnection> connection_;
};

NSURLConnection::NSURLConnection(std::shared_ptr<NSURLRequest> request)
    : request_(std::move(request))
{
}

NSURLConnection::~NSURLConnection() = default;

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(const std::shared_ptr<NSURLRequest>& request,
    std::shared_ptr<NSURLConnectionDataDelegate> delegate)
{
    std::shared_ptr<NSURLConnection> connection(new NSURLConnection(request));
    connection->delegate_ = std::move(delegate);
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    auto session = NSURLSession::sessionWithConfiguration(configuration, std::make_shared<SessionDelegate>(connection),
        NSOperationQueue::mainQueue());
    connection->task_ = session->dataTaskWithRequest(request);
    connection->task_->resume();
    session->finishTasksAndInvalidate();
    return connection;
}

void NSURLConnection::cancel()
{
    delegate_.reset();
    if (auto task = std::move(task_))
        task->cancel();
}

void NSURLConnection::reportBodySent()
{
    if (bodyReported_ || !delegate_ || !request_)
        return;
    bodyReported_ = true;
    // The size as held: a body in pieces is not joined to count it.
    const auto& body = request_->sharedHTTPBody();
    if (!body || body->size() == 0)
        return;
    auto size = static_cast<long>(body->size());
    delegate_->connectionDidSendBodyData(*this, size, size, size);
}

} // namespace platform
