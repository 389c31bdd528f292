/*
 * Connects a screen's requests to one URL session and routes the session's callbacks back to the
 * matching request. `initWithVc` builds the manager with a session whose callbacks reach it
 * through `SessionDelegate` on a queue that runs one operation at a time. `requestWithReqSet`
 * builds the POST, creates its data task under the process-wide creation lock and registers a
 * `TaskDelegate` and a display descriptor under the task's identifier before resuming it. Session
 * callbacks look the delegate up by that identifier, forward to it and then unregister it.
 * Whenever a request that wants the progress view comes or goes, `checkHud` recomputes the need
 * under the lock and `applyHud` acts on it on the main queue.
 */
#include "Common/net/VcNetManager.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Common/net/NetHUDView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataDelegate.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/net/NSURLSessionTask.h"

namespace {

// The session's delegate. It holds the manager strongly, as the session holds its delegate until
// it is invalid (the design's cycle, broken by invalidation), and forwards every callback.
class SessionDelegate final : public platform::NSURLSessionDataDelegate {
public:
    // The strong reference is what keeps the manager alive while the screen has dropped it; it
    // ends only in the invalidation notice below.
    explicit SessionDelegate(std::shared_ptr<VcNetManager> manager)
        : manager_(std::move(manager))
    {
    }

    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionDataTask>& dataTask, const std::string& data) override
    {
        // After the invalidation notice has moved the manager out, any later callback is ignored
        // here.
        if (manager_)
            manager_->URLSessionDataTaskDidReceiveData(session, dataTask, data);
    }

    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionTask>& task, const std::optional<platform::NSError>& error) override
    {
        if (manager_)
            manager_->URLSessionTaskDidCompleteWithError(session, task, error);
    }

    void URLSessionDidBecomeInvalidWithError(const std::shared_ptr<platform::NSURLSession>& session,
        const std::optional<platform::NSError>& error) override
    {
        // Moving out leaves `manager_` empty, so a repeated notice returns at once and the
        // forwarding methods above become no-ops.
        std::shared_ptr<VcNetManager> manager = std::move(manager_);
        if (!manager)
            return;
        manager->URLSessionDidBecomeInvalidWithError(session, error);
        // The session's hold ends on its delegate queue; the manager owns views, so its last
        // reference from here is released on the main queue instead.
        platform::DispatchQueue::mainQueue()->async([manager = std::move(manager)] {});
    }

private:
    std::shared_ptr<VcNetManager> manager_;
};

} // namespace

// The session is given a `SessionDelegate` holding this same manager, which closes the cycle that
// only invalidation breaks.
std::shared_ptr<VcNetManager> VcNetManager::initWithVc(const std::shared_ptr<platform::UIViewController>& vc)
{
    std::shared_ptr<VcNetManager> manager(new VcNetManager());
    manager->belongVC_ = vc;
    manager->operationQueue_ = platform::NSOperationQueue::create();
    // One operation at a time keeps the delegate callbacks serial, so each TaskDelegate's body is
    // appended and then moved out without concurrent access.
    manager->operationQueue_->setMaxConcurrentOperationCount(1);
    manager->session_ = platform::NSURLSession::
        sessionWithConfiguration(platform::NSURLSessionConfiguration::defaultSessionConfiguration(),
            std::make_shared<SessionDelegate>(manager), manager->operationQueue_);
    return manager;
}

// With no progress view there is nothing main-thread-bound to release.
VcNetManager::~VcNetManager()
{
    if (!hud_)
        return;
    // A completion holding the manager may be the last hold and end on a worker; its view
    // still belongs to the main thread.
    if (platform::RunLoop::main().isMainThread())
        hud_->removeFromSuperview();
    else
        platform::DispatchQueue::mainQueue()->async([hud = std::move(hud_)] { hud->removeFromSuperview(); });
}

void VcNetManager::requestWithReqSet(const std::shared_ptr<HVKRequestSetup>& reqSet,
    const std::shared_ptr<HVKNetShowSetup>& showSet, CompletionHandler completionHandler)
{
    // Each completion is wrapped so that `countFinishedRequest` runs after the caller's block, on
    // the same queue; the counter holds the manager only through `weak_from_this`, so a pending
    // completion does not keep it alive.
    completionHandler = [handler = std::move(completionHandler),
                            count = platform::bindWeak(weak_from_this(),
                                &VcNetManager::countFinishedRequest)](std::optional<nlohmann::json> reply,
                            std::optional<platform::NSError> error) {
        if (handler)
            handler(std::move(reply), std::move(error));
        count();
    };
    // A refused request still completes through the usual main-queue path, with the cancellation
    // error carrying the descriptor's address, or an empty string when there is none.
    if (invalidated_.load()) {
        TaskDelegate::deliverError(std::move(completionHandler),
            platform::detail::makeURLError(platform::NSURLErrorCancelled,
                reqSet && reqSet->fullURL() ? *reqSet->fullURL() : std::string()));
        return;
    }

    auto serializer = platform::AFHTTPRequestSerializer::serializer();
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    // The same stored "tgt" value is sent both as "tgt" and as "wsKey".
    const std::optional<std::string> tgt = defaults->stringForKey("tgt");
    serializer->setValue(defaults->stringForKey("pin"), "pin");
    serializer->setValue(tgt, "tgt");
    serializer->setValue(tgt, "wsKey");

    // A null descriptor yields an empty parameter object and an empty address.
    const nlohmann::json parameters = reqSet ? reqSet->mergedParameters() : nlohmann::json::object();
    const std::string address = reqSet && reqSet->fullURL() ? *reqSet->fullURL() : std::string();
    auto built = serializer->requestWithMethod("POST", address, parameters);
    // A request that cannot be built is sent as none, and fails in transfer like any bad address.
    std::shared_ptr<platform::NSURLRequest> request;
    if (built.hasValue())
        request = built.value();

    std::shared_ptr<platform::NSURLSessionDataTask> task;
    {
        // The lock covers only the task's creation, not its registration or start, so it is never
        // held while anything waits.
        std::lock_guard creating(TaskDelegate::creationLock());
        task = session_->dataTaskWithRequest(request);
    }

    // Registration has to precede `resume`: a callback for an unregistered identifier finds no
    // delegate and is dropped, and its completion would then never run.
    auto delegate = TaskDelegate::create();
    delegate->setManager(weak_from_this());
    delegate->setCompletionHandler(std::move(completionHandler));
    // A missing display descriptor is replaced by a default one, so the show table never stores
    // null from this path.
    setDelegate(delegate, showSet ? showSet : HVKNetShowSetup::create(), task);
    task->resume();
}

void VcNetManager::invalidateSessionCancelingTasks(bool cancelPendingTasks)
{
    // The flag is set before the main-queue pass, so requests made between this call and the
    // actual invalidation are already refused.
    invalidated_.store(true);
    // The session is captured by value, so the block does not depend on the manager being alive
    // when it runs.
    platform::DispatchQueue::mainQueue()->async([session = session_, cancelPendingTasks] {
        if (cancelPendingTasks)
            session->invalidateAndCancel();
        else
            session->finishTasksAndInvalidate();
    });
}

void VcNetManager::hudTapAction()
{
    // Identifiers are collected under the lock and the tasks are cancelled after it is released,
    // once the session's asynchronous listing arrives.
    std::set<unsigned long> cancellable;
    {
        std::lock_guard guard(lock_);
        for (const auto& [identifier, showSet] : showSetKeyedByTaskId_) {
            if (showSet->showHUD() && showSet->canCancel())
                cancellable.insert(identifier);
        }
    }
    if (cancellable.empty())
        return;
    // The listing arrives on the delegate queue; the main thread does not wait for it.
    session_->getTasksWithCompletionHandler([cancellable](auto dataTasks, auto, auto) {
        // A task that finished between the snapshot and the listing is no longer listed and is
        // simply skipped.
        for (const auto& task : dataTasks) {
            if (cancellable.count(task->taskIdentifier()))
                task->cancel();
        }
    });
}

void VcNetManager::checkHud()
{
    bool wanted = false;
    {
        std::lock_guard guard(lock_);
        wanted = std::any_of(showSetKeyedByTaskId_.begin(), showSetKeyedByTaskId_.end(),
            [](const auto& entry) { return entry.second->showHUD(); });
    }
    // The decision is taken from a snapshot under the lock; the captured strong reference keeps
    // the manager alive until `applyHud` has run.
    platform::DispatchQueue::mainQueue()->async([self = shared_from_this(), wanted] { self->applyHud(wanted); });
}

void VcNetManager::applyHud(bool wanted)
{
    // Moving the view out of `hud_` clears it, so a later request that wants it builds a fresh
    // one.
    if (!wanted) {
        if (auto hud = std::move(hud_))
            hud->hide(true);
        return;
    }
    // An existing view stays as it is; two requests wanting the view share one.
    if (hud_)
        return;
    // The screen may be gone while its requests finish; there is nothing left to cover then.
    const auto controller = belongVC_.lock();
    if (!controller)
        return;
    const auto view = controller->view();
    hud_ = NetHUDView::showInMbHudWithFrame(view->bounds(), weak_from_this());
    // Hiding then also takes the view out of the screen's hierarchy, which is why the hide branch
    // above only calls `hide`.
    hud_->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud_);
    hud_->show(true);
}

std::shared_ptr<TaskDelegate> VcNetManager::delegateForTask(
    const std::shared_ptr<platform::NSURLSessionTask>& task) const
{
    std::lock_guard guard(lock_);
    // An identifier with no entry, such as one already removed or never registered, yields null.
    const auto found = taskDelegatesKeyedByTaskId_.find(task->taskIdentifier());
    return found == taskDelegatesKeyedByTaskId_.end() ? nullptr : found->second;
}

std::shared_ptr<HVKNetShowSetup> VcNetManager::showSetForTask(
    const std::shared_ptr<platform::NSURLSessionTask>& task) const
{
    std::lock_guard guard(lock_);
    const auto found = showSetKeyedByTaskId_.find(task->taskIdentifier());
    return found == showSetKeyedByTaskId_.end() ? nullptr : found->second;
}

void VcNetManager::setDelegate(const std::shared_ptr<TaskDelegate>& delegate,
    const std::shared_ptr<HVKNetShowSetup>& showSet, const std::shared_ptr<platform::NSURLSessionTask>& forTask)
{
    {
        std::lock_guard guard(lock_);
        // Both tables use the same identifier, so each delegate and its display descriptor are
        // added and removed together.
        taskDelegatesKeyedByTaskId_[forTask->taskIdentifier()] = delegate;
        showSetKeyedByTaskId_[forTask->taskIdentifier()] = showSet;
    }
    // Only a request that wants the progress view can change whether it is wanted.
    if (showSet && showSet->showHUD())
        platform::DispatchQueue::mainQueue()->async([self = shared_from_this()] { self->checkHud(); });
}

void VcNetManager::removeDelegateForTask(const std::shared_ptr<platform::NSURLSessionTask>& task)
{
    bool wantedHud = false;
    {
        std::lock_guard guard(lock_);
        taskDelegatesKeyedByTaskId_.erase(task->taskIdentifier());
        const auto found = showSetKeyedByTaskId_.find(task->taskIdentifier());
        if (found != showSetKeyedByTaskId_.end()) {
            // The descriptor is read before erasing so the main-queue pass is posted only when
            // this request could have kept the view up.
            wantedHud = found->second && found->second->showHUD();
            showSetKeyedByTaskId_.erase(found);
        }
    }
    // A request without the progress view leaves it as it was: no main-queue pass is needed, and
    // the main thread is not woken for one while the reply is still being decoded.
    if (wantedHud)
        platform::DispatchQueue::mainQueue()->async([self = shared_from_this()] { self->checkHud(); });
}

void VcNetManager::removeAllDelegates()
{
    {
        std::lock_guard guard(lock_);
        // Both tables are emptied at once, and the pass below runs unconditionally so any visible
        // view is hidden.
        taskDelegatesKeyedByTaskId_.clear();
        showSetKeyedByTaskId_.clear();
    }
    platform::DispatchQueue::mainQueue()->async([self = shared_from_this()] { self->checkHud(); });
}

std::size_t VcNetManager::runningRequestCount() const
{
    std::lock_guard guard(lock_);
    // Only the delegate table is counted; it holds one entry per registered request.
    return taskDelegatesKeyedByTaskId_.size();
}

void VcNetManager::URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>& session,
    const std::shared_ptr<platform::NSURLSessionDataTask>& dataTask, const std::string& data)
{
    // Data for an identifier with no registered delegate is discarded.
    if (auto delegate = delegateForTask(dataTask))
        delegate->URLSessionDataTaskDidReceiveData(session, dataTask, data);
}

void VcNetManager::URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>& session,
    const std::shared_ptr<platform::NSURLSessionTask>& task, const std::optional<platform::NSError>& error)
{
    const auto delegate = delegateForTask(task);
    if (!delegate)
        return;
    // The delegate takes its completion block and body before the entry is removed, so
    // unregistering cannot drop a reply.
    delegate->URLSessionTaskDidCompleteWithError(session, task, error);
    removeDelegateForTask(task);
}

void VcNetManager::URLSessionDidBecomeInvalidWithError(const std::shared_ptr<platform::NSURLSession>&,
    const std::optional<platform::NSError>&)
{
    // Once the session is invalid, no further callbacks can arrive for any of the registered
    // tasks, so every entry is dropped.
    removeAllDelegates();
}
