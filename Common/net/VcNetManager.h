#pragma once

// The request sender every screen owns. For each call the screen passes a request descriptor from
// the service catalogue, a display descriptor of its own and a completion block; the manager sends
// a form-encoded POST with the "pin", "tgt" and "wsKey" headers from the user defaults, collects
// the body on its URL session's delegate queue, decodes it as JSON on the processing queue and
// calls the completion block exactly once on the main queue (see TaskDelegate for what it gets).
// While any running request has `showHUD`, one blocking progress view covers the screen's view; a
// tap on it cancels the running requests that also have `canCancel`.
//
//   _netManager = VcNetManager::initWithVc(self);
//   _netManager->requestWithReqSet(DeliveryNetAPI::getHomeInfo(), showSet,
//       platform::bindWeak(self, &HomePage::takeReply));   // takeReply(reply, error)
//   ...
//   _netManager->invalidateSessionCancelingTasks(true);   // in the screen's teardown
//
// A completion arrives even when its screen has gone; one bound weakly to the screen then does
// nothing (ScreenRequest sends a screen's requests so).
//
// Lifetime: the screen (`belongVC`) is held weakly. The URL session holds the manager until the
// session is invalid, so the completions of running requests always arrive, also after the screen
// has dropped its manager; a manager that is never invalidated lives on with its session, as
// designed. The last reference the session holds is handed back to the main queue, so the manager
// and its progress view are destroyed on the main thread.
//
// Threads: sending, the progress view, taps and invalidation on the main thread; data arrival,
// completion and the invalidation notice on the session's delegate queue (one operation at a
// time). The lock guards the two task tables only and is never held while waiting.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/HVKRequestSetup.h"
#include "Common/net/NetHUDProtocal.h"
#include "Common/net/TaskDelegate.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/NSError.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/net/NSURLSession.h"
#include "platform/uikit/UIViewController.h"

class VcNetManager final : public NetHUDProtocal, public std::enable_shared_from_this<VcNetManager> {
public:
    using CompletionHandler = TaskDelegate::CompletionHandler;

    static std::shared_ptr<VcNetManager> initWithVc(const std::shared_ptr<platform::UIViewController>& vc);

    ~VcNetManager() override;
    VcNetManager(const VcNetManager&) = delete;
    VcNetManager& operator=(const VcNetManager&) = delete;

    // Main thread. The descriptor's method and time-out are deliberately not consulted: always a
    // POST with the serialiser's default time-out. A request made after invalidation is not sent;
    // its completion gets the cancellation error.
    void requestWithReqSet(const std::shared_ptr<HVKRequestSetup>& reqSet,
        const std::shared_ptr<HVKNetShowSetup>& showSet, CompletionHandler completionHandler);
    // true cancels the running requests (each completes with the cancellation error), false lets
    // them finish; either way the session is invalid afterwards.
    void invalidateSessionCancelingTasks(bool cancelPendingTasks);

    void hudTapAction() override;
    void checkHud();

    std::shared_ptr<TaskDelegate> delegateForTask(const std::shared_ptr<platform::NSURLSessionTask>& task) const;
    std::shared_ptr<HVKNetShowSetup> showSetForTask(const std::shared_ptr<platform::NSURLSessionTask>& task) const;
    void setDelegate(const std::shared_ptr<TaskDelegate>& delegate, const std::shared_ptr<HVKNetShowSetup>& showSet,
        const std::shared_ptr<platform::NSURLSessionTask>& forTask);
    void removeDelegateForTask(const std::shared_ptr<platform::NSURLSessionTask>& task);
    void removeAllDelegates();

    // The URL session's callbacks, on its delegate queue.
    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionDataTask>& dataTask, const std::string& data);
    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionTask>& task, const std::optional<platform::NSError>& error);
    void URLSessionDidBecomeInvalidWithError(const std::shared_ptr<platform::NSURLSession>& session,
        const std::optional<platform::NSError>& error);

    std::shared_ptr<platform::UIViewController> belongVC() const { return belongVC_.lock(); }
    const std::shared_ptr<platform::NSOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<platform::NSURLSession>& session() const { return session_; }
    // The progress view shown over the screen now, or null. Main thread.
    const std::shared_ptr<platform::MBProgressHUD>& hud() const { return hud_; }
    // How many requests are registered (for drivers and tests).
    std::size_t runningRequestCount() const;

    static constexpr char lockName[] = "qh.hvk.networking.session.manager.lock";

    // Testing
    // How many completions of this manager's requests have returned, on the main queue, whatever
    // they did with their reply: the sign that a reply has been taken, also one that changed nothing
    // a test could see.
    long finishedRequestsForTesting() const { return finishedRequests_; }

private:
    VcNetManager() = default;

    // Shows or hides the progress view; main thread.
    void applyHud(bool wanted);
    void countFinishedRequest() { ++finishedRequests_; }

    std::weak_ptr<platform::UIViewController> belongVC_;
    std::shared_ptr<platform::NSOperationQueue> operationQueue_;
    std::shared_ptr<platform::NSURLSession> session_;
    std::map<unsigned long, std::shared_ptr<TaskDelegate>> taskDelegatesKeyedByTaskId_;
    std::map<unsigned long, std::shared_ptr<HVKNetShowSetup>> showSetKeyedByTaskId_;
    mutable std::mutex lock_;
    std::shared_ptr<platform::MBProgressHUD> hud_;
    std::atomic<bool> invalidated_ = false;
    // Main thread.
    long finishedRequests_ = 0;
};
