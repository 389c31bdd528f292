#include "platform/net/NSURLSessionTask.h"

#include "platform/dispatch/Process.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionDataDelegate.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/RunningLoads.h"
#include "platform/net/URLTaskDelivery.h"

#include <atomic>

namespace platform {

namespace {

// Runs a block of the application; an exception it throws goes where uncaught exceptions go and
// never into the loader's own bookkeeping.
template <class Block>
void callOut(Block&& block)
{
    try {
        block();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
}

} // namespace

NSURLSessionTask::NSURLSessionTask(unsigned long taskIdentifier, std::shared_ptr<NSURLSession> session,
    std::shared_ptr<NSURLRequest> originalRequest, std::shared_ptr<NSURLRequest> currentRequest, double timeoutInterval,
    CompletionHandler completionHandler)
    : taskIdentifier_(taskIdentifier)
    , originalRequest_(std::move(originalRequest))
    , currentRequest_(std::move(currentRequest))
    , timeoutInterval_(timeoutInterval)
    , session_(std::move(session))
    , completionHandler_(std::move(completionHandler))
{
}

NSURLSessionTask::~NSURLSessionTask() = default;

std::shared_ptr<NSHTTPURLResponse> NSURLSessionTask::response() const
{
    std::lock_guard lock(mutex_);
    return response_;
}

std::optional<NSError> NSURLSessionTask::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

NSURLSessionTaskState NSURLSessionTask::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

std::string NSURLSessionTask::failingURL() const
{
    const auto& url = currentRequest_ ? currentRequest_->URL() : nullptr;
    return url ? url->absoluteString() : std::string();
}

void NSURLSessionTask::resume()
{
    std::shared_ptr<detail::CurlTransfer> transfer;
    std::optional<NSError> failure;
    {
        std::lock_guard lock(mutex_);
        if (state_ != NSURLSessionTaskStateSuspended)
            return;
        state_ = NSURLSessionTaskStateRunning;
        delivery_->trace().mark(detail::LoadTrace::Mark::Resumed);
        delivery_->keepTaskUntilDelivered(shared_from_this());
        if (!session_) {
            failure = detail::makeURLError(NSURLErrorCancelled, failingURL(), "", "the session was invalidated");
        } else if (RunningLoads::shared().isOffline()) {
            failure = detail::makeURLError(NSURLErrorNotConnectedToInternet, failingURL());
        } else {
            auto created = detail::CurlTransfer::create(*currentRequest_, timeoutInterval_, delivery_);
            if (created.hasValue()) {
                transfer_ = transfer = std::move(created).value();
                if (delivery_->deliversOnMainQueue())
                    transfer->setReadOnMainLoop();
            } else
                failure = created.error();
        }
    }
    if (failure) {
        delivery_->completeWithError(std::move(*failure));
        return;
    }
    RunningLoads::shared().add(shared_from_this(), Process::current());
    // A cancel that slips in here has already decided the outcome and asked for an abort, which
    // the engine honours before it opens the transfer.
    delivery_->startTimeout(timeoutInterval_, transfer);
    delivery_->trace().mark(detail::LoadTrace::Mark::Opened);
    detail::CurlEngine::shared().start(std::move(transfer));
}

void NSURLSessionTask::cancel()
{
    std::shared_ptr<detail::CurlTransfer> transfer;
    {
        std::lock_guard lock(mutex_);
        if (state_ == NSURLSessionTaskStateCanceling || state_ == NSURLSessionTaskStateCompleted)
            return;
        state_ = NSURLSessionTaskStateCanceling;
        transfer = transfer_;
    }
    delivery_->keepTaskUntilDelivered(shared_from_this());
    if (delivery_->completeWithError(detail::makeURLError(NSURLErrorCancelled, failingURL())) && transfer)
        detail::CurlEngine::shared().abort(transfer);
}

void NSURLSessionTask::failNotConnected()
{
    std::shared_ptr<detail::CurlTransfer> transfer;
    {
        std::lock_guard lock(mutex_);
        if (state_ != NSURLSessionTaskStateRunning)
            return;
        transfer = transfer_;
    }
    delivery_->keepTaskUntilDelivered(shared_from_this());
    if (delivery_->completeWithError(detail::makeURLError(NSURLErrorNotConnectedToInternet, failingURL())) && transfer)
        detail::CurlEngine::shared().abort(transfer);
}

void NSURLSessionTask::cancelAfterResponse()
{
    std::shared_ptr<detail::CurlTransfer> transfer;
    {
        std::lock_guard lock(mutex_);
        if (state_ == NSURLSessionTaskStateCompleted)
            return;
        state_ = NSURLSessionTaskStateCanceling;
        transfer = transfer_;
    }
    // Delivery is held at the response until this answer, so even a transfer that has already
    // ended completes as cancelled.
    if (delivery_->cancelAfterResponse(detail::makeURLError(NSURLErrorCancelled, failingURL())) && transfer)
        detail::CurlEngine::shared().abort(transfer);
}

void NSURLSessionTask::deliverResponse(std::shared_ptr<NSHTTPURLResponse> response, bool askDelegate)
{
    std::shared_ptr<NSURLSession> session;
    {
        std::lock_guard lock(mutex_);
        response_ = response;
        session = session_;
    }
    if (!askDelegate)
        return;
    // The delegate may answer later and from any thread; only its first answer counts.
    auto decide
        = [delivery = std::weak_ptr<detail::URLTaskDelivery>(delivery_), task = weak_from_this(),
              decided = std::make_shared<std::atomic<bool>>(false)](NSURLSessionResponseDisposition disposition) {
              if (decided->exchange(true))
                  return;
              if (disposition != NSURLSessionResponseAllow) {
                  if (const auto refused = task.lock())
                      refused->cancelAfterResponse();
                  return;
              }
              if (const auto mailbox = delivery.lock())
                  mailbox->continueAfterResponse();
          };
    const auto delegate = session ? std::dynamic_pointer_cast<NSURLSessionDataDelegate>(session->delegate()) : nullptr;
    if (!delegate) {
        decide(NSURLSessionResponseAllow);
        return;
    }
    // Sessions make data tasks only.
    const auto dataTask = std::static_pointer_cast<NSURLSessionDataTask>(shared_from_this());
    callOut(
        [&] { delegate->URLSessionDataTaskDidReceiveResponseCompletionHandler(session, dataTask, response, decide); });
}

void NSURLSessionTask::deliverData(const std::string& data)
{
    std::shared_ptr<NSURLSession> session;
    {
        std::lock_guard lock(mutex_);
        session = session_;
    }
    const auto delegate = session ? std::dynamic_pointer_cast<NSURLSessionDataDelegate>(session->delegate()) : nullptr;
    if (!delegate)
        return;
    const auto dataTask = std::static_pointer_cast<NSURLSessionDataTask>(shared_from_this());
    callOut([&] { delegate->URLSessionDataTaskDidReceiveData(session, dataTask, data); });
}

void NSURLSessionTask::deliverCompletion(std::optional<std::string> data, std::shared_ptr<NSHTTPURLResponse> response,
    std::optional<NSError> error)
{
    // The completion may drop the caller's last reference to this task.
    const auto protector = shared_from_this();
    CompletionHandler completionHandler;
    std::shared_ptr<NSURLSession> session;
    {
        std::lock_guard lock(mutex_);
        state_ = NSURLSessionTaskStateCompleted;
        error_ = error;
        if (response)
            response_ = response;
        completionHandler.swap(completionHandler_);
        session.swap(session_);
    }
    if (completionHandler) {
        callOut([&] { completionHandler(std::move(data), std::move(response), error); });
    } else if (session) {
        if (const auto delegate = std::dynamic_pointer_cast<NSURLSessionTaskDelegate>(session->delegate()))
            callOut([&] { delegate->URLSessionTaskDidCompleteWithError(session, protector, error); });
    }
    RunningLoads::shared().remove(*this);
    // The block and what it captured are released here, on the delegate queue.
    completionHandler = nullptr;
    if (session)
        session->taskDidComplete(taskIdentifier_);
}

} // namespace platform
