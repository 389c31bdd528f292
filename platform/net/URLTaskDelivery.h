#pragma once

// A task's mailbox: what its transfer yields (from the engine), its cancellation (on any
// thread) and its time-out (on the main run loop) all go through here, and come out on the
// task's delivery queue in order, one at a time, with the task's outcome decided exactly once.
//
// - The first completion wins: a cancellation or a time-out that comes first decides the outcome
//   and drops the body chunks not yet delivered; whatever the transfer reports afterwards is
//   ignored. A transfer that finishes first makes a later cancellation a no-op, except that a
//   data delegate refusing the response cancels the task whatever followed the response.
// - Items are delivered by an operation on the delivery queue that drains the mailbox, so a
//   concurrent queue still sees a task's items in order. An engine thread that has just read a
//   reply may run that operation itself when the queue would start it at once on a worker, and
//   after it the jobs it handed to worker queues that no worker has taken up yet
//   (WorkerPool::runThenTakeBack).
// - Once a task has been resumed or cancelled the mailbox holds it until its completion has been
//   delivered, so a task whose caller keeps no reference still completes; the hold ends on the
//   delivery queue, and the engine never holds the task at all. Items are taken to the
//   task on the delivery queue, so the task and what it holds (its session, the session's
//   delegate, the completion block's captures) are released where they are used. An item is
//   dropped only for a task that was never started and is gone.
// - With `Mode::Accumulate` (a task with a completion block) body chunks are gathered here and
//   handed over with the completion; with `Mode::Delegate` each chunk goes to the delegate, and
//   after the response delivery waits until the delegate allows the task to go on.
//
// A task belongs to the process that made it (see Process.h): its deliveries run with that
// process current, and when the process ends the task is abandoned: its transfer is aborted (the
// connection closed), nothing more is delivered, and the task and its completion block are
// released.
//
// The time-out is the platform's (TimedLoad): measured on the main run loop's clock, reset by every
// byte of the reply that arrives.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/TimedLoad.h"

namespace platform {
class NSOperationQueue;
}

namespace platform::detail {

class URLTaskDelivery : public TransferObserver,
                        public TimedLoad,
                        public std::enable_shared_from_this<URLTaskDelivery> {
public:
    enum class Mode { Delegate, Accumulate };

    static std::shared_ptr<URLTaskDelivery> create(std::weak_ptr<NSURLSessionTask> task,
        std::shared_ptr<NSOperationQueue> queue, Mode mode);

    URLTaskDelivery(const URLTaskDelivery&) = delete;
    URLTaskDelivery& operator=(const URLTaskDelivery&) = delete;

    // TransferObserver, under the engine's lock.
    void transferDidReceiveResponse(std::shared_ptr<NSHTTPURLResponse> response) override;
    void transferDidReceiveData(std::string_view bytes) override;
    void transferDidFinish(std::optional<NSError> error) override;

    // Any thread: completes the task with `error` unless its outcome is decided already; answers
    // whether this call decided it.
    bool completeWithError(NSError error) override;
    bool isCompleted() const override;
    // Keeps `task` alive until its completion has been delivered (no-op once it has).
    void keepTaskUntilDelivered(std::shared_ptr<NSURLSessionTask> task);
    // Lets delivery go on after the delegate has seen the response.
    void continueAfterResponse();
    // The delegate refused the response: whatever came after it, the transfer's own completion
    // included, is replaced by `error`. Answers whether the transfer was still running.
    bool cancelAfterResponse(NSError error);
    // Whether deliveries go to the main queue.
    bool deliversOnMainQueue() const;
    // Arms the time-out for a started transfer.
    void startTimeout(double interval, const std::shared_ptr<CurlTransfer>& transfer);

    ~URLTaskDelivery() override;

    // Opened by the engine on the thread that drives curl: while one is open there, mailboxes
    // that need a drain start it when the batch closes, so a reply whose response, body and end
    // arrive in one turn of the engine is handed over by one operation on the delivery queue, not
    // one for each, and no queue is handed work while the engine holds its lock.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

private:
    struct Item {
        enum class Kind { Response, Data, Completion } kind;
        std::shared_ptr<NSHTTPURLResponse> response;
        std::string data;
        std::optional<NSError> error;
        bool hasData = false;
    };

    URLTaskDelivery(std::weak_ptr<NSURLSessionTask> task, std::shared_ptr<NSOperationQueue> queue, Mode mode);
    // Each answers whether a drain must be scheduled; called with the mutex held.
    bool enqueueLocked(Item item);
    bool completeLocked(Item completion);
    void scheduleDrain();
    // On an engine thread that may deliver: drains on this thread when the delivery queue can
    // start it now; otherwise as `scheduleDrain`.
    void drainHereOrSchedule();
    void drain();
    // The owning process has ended: nothing more is delivered and the transfer stops.
    void abandon();
    static void abandonTasksOf(Process& process);

    const std::weak_ptr<NSURLSessionTask> task_;
    const std::shared_ptr<NSOperationQueue> queue_;
    const Mode mode_;
    const std::shared_ptr<Process> owner_;

    mutable std::mutex mutex_;
    std::deque<Item> items_;
    bool completed_ = false;
    bool delivered_ = false;
    std::shared_ptr<NSURLSessionTask> keepAlive_;
    bool draining_ = false;
    bool waitingForDelegate_ = false;
    std::shared_ptr<NSHTTPURLResponse> response_;
    std::string body_;
    std::weak_ptr<CurlTransfer> transfer_;
};

} // namespace platform::detail
