#pragma once

// Operation queues: named queues of block operations with a maximum concurrency. Cancelling
// marks every waiting operation cancelled so it never starts; an operation already running is
// left alone (it can read `isCancelled`). The main operation queue runs on the main run loop.
//
// An operation belongs to the process that added it (see Process.h): it runs with that process
// current, and one that has not started when its process ends is dropped (it counts as finished).

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/BlockingCondition.h"
#include "platform/dispatch/Process.h"

namespace platform {

class NSOperation {
public:
    using Block = std::function<void()>;
    static std::shared_ptr<NSOperation> blockOperationWithBlock(Block block);

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }

private:
    explicit NSOperation(Block block)
        : block_(std::move(block))
    {
    }
    friend class NSOperationQueue;
    Block block_;
    std::shared_ptr<Process> owner_;
    std::atomic<bool> cancelled_ { false };
    std::atomic<bool> executing_ { false };
    std::atomic<bool> finished_ { false };
};

class NSOperationQueue : public std::enable_shared_from_this<NSOperationQueue> {
public:
    static constexpr long NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<NSOperationQueue> create();
    static std::shared_ptr<NSOperationQueue> mainQueue();

    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    long maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(long count);

    void addOperation(std::shared_ptr<NSOperation> operation);
    std::shared_ptr<NSOperation> addOperationWithBlock(NSOperation::Block block);
    // For the platform's own plumbing threads (the URL loader's): adds a block operation and, when
    // the queue would start it at once on a worker (not the main queue, nothing waiting ahead of
    // it, a slot free), runs it on the calling thread instead, as that worker would (its process
    // current, one-at-a-time limits kept), so the caller does not wake a worker only to wait for
    // it. Otherwise it waits in the queue like any operation.
    void addOperationWithBlockRunningHereIfFree(NSOperation::Block block);
    void cancelAllOperations();
    // Blocks (real time) until every operation added so far has finished or been dropped.
    void waitUntilAllOperationsAreFinished();
    // Operations waiting or running.
    long operationCount() const;

    // Takes the waiting operations of an ending process out of every queue (Process's end
    // listener).
    static void dropWorkOf(Process& process);

private:
    explicit NSOperationQueue(bool isMain)
        : isMain_(isMain)
    {
    }
    void startReady();
    // The job that runs `operation` (already counted as running) and finishes it when it goes.
    std::function<void()> jobFor(const std::shared_ptr<NSOperation>& operation);
    void finished(const std::shared_ptr<NSOperation>& operation);

    const bool isMain_;
    std::string name_;
    mutable std::mutex mutex_;
    detail::BlockingCondition drained_;
    long maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
    long running_ = 0;
    std::deque<std::shared_ptr<NSOperation>> waiting_;
};

} // namespace platform
