#include "platform/net/NSURLSession.h"

#include "platform/dispatch/LiveObjects.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/NSURLSessionDelegate.h"
#include "platform/net/URLLoadingTrace.h"
#include "platform/net/URLTaskDelivery.h"

#include <atomic>

namespace platform {

namespace {

unsigned long nextTaskIdentifier()
{
    static std::atomic<unsigned long> next { 1 };
    return next++;
}

// Sessions made inside an application, so an ending process's sessions can be let go.
detail::LiveObjects<NSURLSession>& ownedSessions()
{
    static auto* sessions = new detail::LiveObjects<NSURLSession>();
    return *sessions;
}

} // namespace

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(std::shared_ptr<NSURLSessionConfiguration>
                                                                         configuration,
    std::shared_ptr<NSURLSessionDelegate> delegate, std::shared_ptr<NSOperationQueue> delegateQueue)
{
    auto ownConfiguration
        = configuration ? configuration->copy() : NSURLSessionConfiguration::defaultSessionConfiguration();
    if (!delegateQueue) {
        delegateQueue = NSOperationQueue::create();
        delegateQueue->setName("NSURLSession delegate queue");
        delegateQueue->setMaxConcurrentOperationCount(1);
    }
    std::shared_ptr<NSURLSession> session(
        new NSURLSession(std::move(ownConfiguration), std::move(delegate), std::move(delegateQueue)));
    if (session->owner_ && session->owner_->hasEnded()) {
        // Made while its process ends (by a destructor): invalid from the start, holding nothing.
        session->abandon();
    } else if (session->owner_) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&NSURLSession::abandonSessionsOf); });
        ownedSessions().add(session, session->owner_.get());
    }
    return session;
}

NSURLSession::NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration,
    std::shared_ptr<NSURLSessionDelegate> delegate, std::shared_ptr<NSOperationQueue> delegateQueue)
    : configuration_(std::move(configuration))
    , delegateQueue_(std::move(delegateQueue))
    , owner_(Process::current())
    , delegate_(std::move(delegate))
{
}

NSURLSession::~NSURLSession()
{
    if (owner_)
        ownedSessions().remove(this);
}

void NSURLSession::abandonSessionsOf(Process& process)
{
    for (const auto& session : ownedSessions().liveFor(process))
        session->abandon();
}

void NSURLSession::abandon()
{
    std::shared_ptr<NSURLSessionDelegate> delegate;
    std::map<unsigned long, std::shared_ptr<NSURLSessionTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        invalidated_ = true;
        delegateTold_ = true;
        delegate.swap(delegate_);
        tasks.swap(tasks_);
    }
    // The tasks' deliveries are abandoned by the loader's own end listener; letting go of them here
    // ends the tasks' hold on this session. The delegate, and whatever it owns, is released here,
    // where the process's end runs (the main thread), not on the delegate queue, whose work for the
    // ended process is dropped.
}

std::shared_ptr<NSURLSessionConfiguration> NSURLSession::configuration() const { return configuration_->copy(); }

std::shared_ptr<NSURLSessionDelegate> NSURLSession::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_;
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const std::shared_ptr<NSURLRequest>& request,
    CompletionHandler completionHandler)
{
    const std::int64_t made = URLLoadingTrace::isEnabled() ? detail::LoadTrace::now() : 0;
    // The request as sent: the session's additional fields under the request's own, and the
    // request's time-out when it gives one, else the configuration's.
    auto sent = request ? request->mutableCopy() : NSMutableURLRequest::requestWithURL(nullptr);
    for (const auto& [name, value] : configuration_->HTTPAdditionalHeaders()) {
        if (!sent->valueForHTTPHeaderField(name))
            sent->setValue(value, name);
    }
    const double timeout = request && request->hasExplicitTimeoutInterval()
        ? request->timeoutInterval()
        : configuration_->timeoutIntervalForRequest();
    sent->setTimeoutInterval(timeout);
    const auto mode
        = completionHandler ? detail::URLTaskDelivery::Mode::Accumulate : detail::URLTaskDelivery::Mode::Delegate;

    std::lock_guard lock(mutex_);
    std::shared_ptr<NSURLSessionDataTask> task(
        new NSURLSessionDataTask(nextTaskIdentifier(), invalidated_ ? nullptr : shared_from_this(),
            request ? request->copy() : nullptr, sent->copy(), timeout, std::move(completionHandler)));
    task->delivery_ = detail::URLTaskDelivery::create(task, delegateQueue_, mode);
    task->delivery_->trace().markAt(detail::LoadTrace::Mark::Made, made);
    task->delivery_->trace().mark(detail::LoadTrace::Mark::TaskMade);
    if (!invalidated_)
        tasks_.emplace(task->taskIdentifier(), task);
    return task;
}

void NSURLSession::finishTasksAndInvalidate()
{
    {
        std::lock_guard lock(mutex_);
        invalidated_ = true;
    }
    tellDelegateOfInvalidationIfDue();
}

void NSURLSession::invalidateAndCancel()
{
    std::vector<std::shared_ptr<NSURLSessionTask>> unfinished;
    {
        std::lock_guard lock(mutex_);
        invalidated_ = true;
        for (const auto& entry : tasks_)
            unfinished.push_back(entry.second);
    }
    for (const auto& task : unfinished)
        task->cancel();
    tellDelegateOfInvalidationIfDue();
}

void NSURLSession::getTasksWithCompletionHandler(GetTasksCompletionHandler completionHandler)
{
    if (!completionHandler)
        return;
    delegateQueue_->addOperationWithBlock(
        [self = shared_from_this(), completionHandler = std::move(completionHandler)] {
            std::vector<std::shared_ptr<NSURLSessionDataTask>> dataTasks;
            {
                std::lock_guard lock(self->mutex_);
                for (const auto& [identifier, task] : self->tasks_) {
                    const auto state = task->state();
                    if (state == NSURLSessionTaskStateRunning || state == NSURLSessionTaskStateSuspended)
                        dataTasks.push_back(std::static_pointer_cast<NSURLSessionDataTask>(task));
                }
            }
            try {
                completionHandler(std::move(dataTasks), {}, {});
            } catch (...) {
                reportUncaughtException(std::current_exception());
            }
        });
}

void NSURLSession::taskDidComplete(unsigned long taskIdentifier)
{
    std::shared_ptr<NSURLSessionTask> finished;
    {
        std::lock_guard lock(mutex_);
        const auto found = tasks_.find(taskIdentifier);
        if (found != tasks_.end()) {
            finished = std::move(found->second);
            tasks_.erase(found);
        }
    }
    tellDelegateOfInvalidationIfDue();
}

void NSURLSession::tellDelegateOfInvalidationIfDue()
{
    {
        std::lock_guard lock(mutex_);
        if (!invalidated_ || !tasks_.empty() || delegateTold_)
            return;
        delegateTold_ = true;
    }
    delegateQueue_->addOperationWithBlock([self = shared_from_this()] {
        std::shared_ptr<NSURLSessionDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            delegate.swap(self->delegate_);
        }
        if (!delegate)
            return;
        try {
            delegate->URLSessionDidBecomeInvalidWithError(self, std::nullopt);
        } catch (...) {
            reportUncaughtException(std::current_exception());
        }
        // The session's hold on its delegate ends here, on the delegate queue.
    });
}

} // namespace platform
