#pragma once

// A session: a configuration, an optional delegate and a delegate queue, and the tasks made from
// it. Transfers run on the loader's own threads (libcurl; a reply due on the main queue is read by
// the main run loop itself); everything the session reports — task completions, delegate calls,
// task listings — runs on the delegate queue: the operation queue given, or a serial queue of the
// session's own when none is. `NSOperationQueue::mainQueue()` delivers on the main run loop.
//
// The session holds its delegate strongly until it has been invalidated and has told the
// delegate so (`URLSessionDidBecomeInvalidWithError`), as the platform does; an owner that is
// also the delegate must invalidate the session to be released. A session that is dropped without
// invalidation lives on while it has unfinished tasks (they hold it) and then releases its
// delegate with itself.
//
// A session belongs to the process that made it. When that process ends the session becomes
// invalid at once, as at the phone's process exit: its tasks are let go and it releases its
// delegate without telling it (no code of the ended process runs any more), which breaks the
// owner-delegate cycle of a session that was never invalidated.
//
//   auto session = NSURLSession::sessionWithConfiguration(
//       NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr, NSOperationQueue::mainQueue());
//   session->dataTaskWithRequest(request, [weakSelf](auto data, auto response, auto error) {
//       auto self = weakSelf.lock();
//       if (!self)
//           return;  // the screen is gone
//       ...
//   })->resume();
//
// All methods may be called from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/Forward.h"
#include "platform/net/NSURLSessionTask.h"

namespace platform {
class NSOperationQueue;
class Process;

class NSURLSession : public std::enable_shared_from_this<NSURLSession> {
public:
    using CompletionHandler = NSURLSessionTask::CompletionHandler;
    using GetTasksCompletionHandler = std::function<void(std::vector<std::shared_ptr<NSURLSessionDataTask>> dataTasks,
        std::vector<std::shared_ptr<NSURLSessionTask>> uploadTasks,
        std::vector<std::shared_ptr<NSURLSessionTask>> downloadTasks)>;

    static std::shared_ptr<NSURLSession> sessionWithConfiguration(std::shared_ptr<NSURLSessionConfiguration>
                                                                      configuration,
        std::shared_ptr<NSURLSessionDelegate> delegate = nullptr,
        std::shared_ptr<NSOperationQueue> delegateQueue = nullptr);

    ~NSURLSession();
    NSURLSession(const NSURLSession&) = delete;
    NSURLSession& operator=(const NSURLSession&) = delete;

    // A copy: changing it changes nothing here.
    std::shared_ptr<NSURLSessionConfiguration> configuration() const;
    // Null once the session has been invalidated and has told the delegate.
    std::shared_ptr<NSURLSessionDelegate> delegate() const;
    const std::shared_ptr<NSOperationQueue>& delegateQueue() const { return delegateQueue_; }

    // A suspended task for `request`. With a completion block the task reports only to it; with
    // none it reports to the delegate (response, data in chunks, completion). A task made after
    // the session was invalidated completes as cancelled when resumed.
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const std::shared_ptr<NSURLRequest>& request,
        CompletionHandler completionHandler = nullptr);

    // No new tasks; the unfinished ones run to their end, then the delegate hears of the
    // invalidation.
    void finishTasksAndInvalidate();
    // No new tasks; every unfinished one is cancelled (each completes once, as cancelled), then the
    // delegate hears of the invalidation.
    void invalidateAndCancel();
    // Lists, on the delegate queue, the tasks that are running or not yet resumed.
    void getTasksWithCompletionHandler(GetTasksCompletionHandler completionHandler);

private:
    friend class NSURLSessionTask;

    NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration,
        std::shared_ptr<NSURLSessionDelegate> delegate, std::shared_ptr<NSOperationQueue> delegateQueue);
    void taskDidComplete(unsigned long taskIdentifier);
    void tellDelegateOfInvalidationIfDue();
    // The owning process has ended (main thread).
    void abandon();
    static void abandonSessionsOf(Process& process);

    const std::shared_ptr<NSURLSessionConfiguration> configuration_;
    const std::shared_ptr<NSOperationQueue> delegateQueue_;
    const std::shared_ptr<Process> owner_;

    mutable std::mutex mutex_;
    std::shared_ptr<NSURLSessionDelegate> delegate_;
    // Unfinished tasks, in the order they were made; each holds this session until it completes.
    std::map<unsigned long, std::shared_ptr<NSURLSessionTask>> tasks_;
    bool invalidated_ = false;
    bool delegateTold_ = false;
};

} // namespace platform
