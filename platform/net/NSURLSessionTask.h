#pragma once

// One load of a session. A task is made suspended; `resume` starts it on the loader's thread and
// `cancel` stops it. However it ends — reply, failure, time-out, cancellation, the session's
// invalidation — it completes exactly once on its session's delegate queue: through its
// completion block when it was made with one, else through the session delegate's
// `URLSessionTaskDidCompleteWithError`.
//
// Lifetime: the session holds its tasks until they have completed (so it can list and cancel
// them), a task that was resumed or cancelled is kept alive until its completion has been
// delivered, and a task holds its session until then: neither the task, nor its session, nor the
// session's delegate goes away under a running task even when the caller keeps no reference to
// any of them. These holds end on the delegate queue, right after the completion.
//
// All methods may be called from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

namespace platform {

enum NSURLSessionTaskState : long {
    NSURLSessionTaskStateRunning = 0,
    NSURLSessionTaskStateSuspended = 1,
    NSURLSessionTaskStateCanceling = 2,
    NSURLSessionTaskStateCompleted = 3,
};

class NSURLSessionTask : public std::enable_shared_from_this<NSURLSessionTask> {
public:
    // (body, response, error): on success the whole body (empty when the reply had none) and the
    // response, whatever its HTTP status; on failure no body, no response and the error.
    using CompletionHandler = std::function<void(std::optional<std::string> data,
        std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error)>;

    virtual ~NSURLSessionTask();
    NSURLSessionTask(const NSURLSessionTask&) = delete;
    NSURLSessionTask& operator=(const NSURLSessionTask&) = delete;

    // Unique in the process, so unique within the session.
    unsigned long taskIdentifier() const { return taskIdentifier_; }
    // The request as given (null when none was), and as sent: with the session's additional
    // header fields and the time-out in force.
    const std::shared_ptr<NSURLRequest>& originalRequest() const { return originalRequest_; }
    const std::shared_ptr<NSURLRequest>& currentRequest() const { return currentRequest_; }
    std::shared_ptr<NSHTTPURLResponse> response() const;
    std::optional<NSError> error() const;
    NSURLSessionTaskState state() const;

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Completes the task with NSURLErrorCancelled unless it has completed or is completing
    // already; the transfer is stopped even mid-reply.
    void cancel();

protected:
    NSURLSessionTask(unsigned long taskIdentifier, std::shared_ptr<NSURLSession> session,
        std::shared_ptr<NSURLRequest> originalRequest, std::shared_ptr<NSURLRequest> currentRequest,
        double timeoutInterval, CompletionHandler completionHandler);

private:
    friend class NSURLSession;
    friend class RunningLoads;
    friend class detail::URLTaskDelivery;

    // The phone's network went down under the running task.
    void failNotConnected();

    // Delivery queue, called by the task's mailbox.
    void deliverResponse(std::shared_ptr<NSHTTPURLResponse> response, bool askDelegate);
    void deliverData(const std::string& data);
    void deliverCompletion(std::optional<std::string> data, std::shared_ptr<NSHTTPURLResponse> response,
        std::optional<NSError> error);
    // The data delegate refused the response.
    void cancelAfterResponse();
    std::string failingURL() const;

    const unsigned long taskIdentifier_;
    const std::shared_ptr<NSURLRequest> originalRequest_;
    const std::shared_ptr<NSURLRequest> currentRequest_;
    const double timeoutInterval_;
    // Set by the session right after construction, before the task is handed out.
    std::shared_ptr<detail::URLTaskDelivery> delivery_;

    mutable std::mutex mutex_;
    // Null for a task made by an invalidated session: it completes as cancelled when resumed.
    std::shared_ptr<NSURLSession> session_;
    CompletionHandler completionHandler_;
    std::shared_ptr<detail::CurlTransfer> transfer_;
    NSURLSessionTaskState state_ = NSURLSessionTaskStateSuspended;
    std::shared_ptr<NSHTTPURLResponse> response_;
    std::optional<NSError> error_;
};

} // namespace platform
