#include "platform/dispatch/NSOperationQueue.h"

#include "platform/dispatch/BlockingWait.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/dispatch/WorkerPool.h"

#include <vector>

#include "platform/dispatch/LiveObjects.h"

namespace platform {

namespace {
// Operation queues, so an ending process's waiting operations can be taken out of them.
detail::LiveObjects<NSOperationQueue>& liveQueues()
{
    static auto* queues = new detail::LiveObjects<NSOperationQueue>();
    return *queues;
}

std::shared_ptr<NSOperationQueue> remember(std::shared_ptr<NSOperationQueue> queue)
{
    static std::once_flag registered;
    std::call_once(registered,
        [] { Process::addEndListener([](Process& process) { NSOperationQueue::dropWorkOf(process); }); });
    // Any process may add operations to it.
    liveQueues().add(queue, nullptr);
    return queue;
}
} // namespace

std::shared_ptr<NSOperation> NSOperation::blockOperationWithBlock(Block block)
{
    return std::shared_ptr<NSOperation>(new NSOperation(std::move(block)));
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::create()
{
    return remember(std::shared_ptr<NSOperationQueue>(new NSOperationQueue(false)));
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue()
{
    static std::shared_ptr<NSOperationQueue> queue = [] {
        auto q = std::shared_ptr<NSOperationQueue>(new NSOperationQueue(true));
        q->name_ = "NSOperationQueue Main Queue";
        q->maxConcurrent_ = 1;
        return remember(std::move(q));
    }();
    return queue;
}

NSOperationQueue::~NSOperationQueue() { liveQueues().remove(this); }

long NSOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void NSOperationQueue::setMaxConcurrentOperationCount(long count)
{
    {
        std::lock_guard lock(mutex_);
        if (isMain_)
            return;
        maxConcurrent_ = count;
    }
    startReady();
}

void NSOperationQueue::addOperation(std::shared_ptr<NSOperation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(mutex_);
        if (!operation->owner_)
            operation->owner_ = Process::current();
        waiting_.push_back(std::move(operation));
    }
    startReady();
}

std::shared_ptr<NSOperation> NSOperationQueue::addOperationWithBlock(NSOperation::Block block)
{
    auto operation = NSOperation::blockOperationWithBlock(std::move(block));
    addOperation(operation);
    return operation;
}

void NSOperationQueue::cancelAllOperations()
{
    std::lock_guard lock(mutex_);
    for (auto& operation : waiting_)
        operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    BlockingWait blocking;
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] { return waiting_.empty() && running_ == 0; });
}

long NSOperationQueue::operationCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<long>(waiting_.size()) + running_;
}

void NSOperationQueue::startReady()
{
    std::vector<std::shared_ptr<NSOperation>> toStart;
    {
        std::lock_guard lock(mutex_);
        while (!waiting_.empty()) {
            auto& front = waiting_.front();
            if (front->isCancelled() || (front->owner_ && front->owner_->hasEnded())) {
                // A cancelled operation, or one of an ended process, that never started finishes
                // without running.
                front->finished_ = true;
                waiting_.pop_front();
                continue;
            }
            long limit = maxConcurrent_ < 0 ? 64 : maxConcurrent_;
            if (running_ >= limit)
                break;
            ++running_;
            front->executing_ = true;
            toStart.push_back(std::move(front));
            waiting_.pop_front();
        }
        if (waiting_.empty() && running_ == 0)
            drained_.notifyAll();
    }
    for (auto& operation : toStart) {
        if (isMain_) {
            Process::Scope scope(operation->owner_);
            RunLoop::main().post(jobFor(operation));
        } else {
            detail::WorkerPool::shared().submit({ operation->owner_, jobFor(operation) });
        }
    }
}

std::function<void()> NSOperationQueue::jobFor(const std::shared_ptr<NSOperation>& operation)
{
    // Finishes the operation even when the job is dropped unrun (a main run loop reset in tests
    // discards posted work), so the queue's count never stays raised for ever.
    struct Completion {
        std::shared_ptr<NSOperationQueue> queue;
        std::shared_ptr<NSOperation> operation;
        ~Completion()
        {
            if (queue)
                queue->finished(operation);
        }
    };
    auto completion = std::make_shared<Completion>();
    completion->queue = shared_from_this();
    completion->operation = operation;
    // The job is the completion's only owner: a copy kept elsewhere would let another thread, not
    // the one that ran the job, finish the operation some time after it ran, holding back the next
    // operation of a one-at-a-time queue.
    return [completion = std::move(completion)] {
        auto& operation = completion->operation;
        if (!operation->isCancelled()) {
            try {
                operation->block_();
            } catch (...) {
                reportUncaughtException(std::current_exception());
            }
        }
    };
}

void NSOperationQueue::addOperationWithBlockRunningHereIfFree(NSOperation::Block block)
{
    auto operation = NSOperation::blockOperationWithBlock(std::move(block));
    bool startsHere = false;
    {
        std::lock_guard lock(mutex_);
        operation->owner_ = Process::current();
        const long limit = maxConcurrent_ < 0 ? 64 : maxConcurrent_;
        startsHere = !isMain_ && waiting_.empty() && running_ < limit;
        if (startsHere) {
            ++running_;
            operation->executing_ = true;
        } else {
            waiting_.push_back(operation);
        }
    }
    if (!startsHere) {
        startReady();
        return;
    }
    // Run as a worker would run it: with its process current, dropped unrun when that has ended,
    // and finished when the job goes.
    detail::OwnedTask job { operation->owner_, jobFor(operation) };
    if (!job.isDropped())
        job.run();
}

void NSOperationQueue::dropWorkOf(Process& process)
{
    for (const auto& queue : liveQueues().liveFor(process)) {
        std::vector<std::shared_ptr<NSOperation>> dropped;
        {
            std::lock_guard lock(queue->mutex_);
            for (auto it = queue->waiting_.begin(); it != queue->waiting_.end();) {
                if ((*it)->owner_.get() == &process) {
                    (*it)->finished_ = true;
                    dropped.push_back(std::move(*it));
                    it = queue->waiting_.erase(it);
                } else {
                    ++it;
                }
            }
            if (queue->waiting_.empty() && queue->running_ == 0)
                queue->drained_.notifyAll();
        }
        // The operations' blocks are released here, outside the queue's lock.
        for (const auto& operation : dropped)
            operation->block_ = nullptr;
    }
}

void NSOperationQueue::finished(const std::shared_ptr<NSOperation>& operation)
{
    operation->executing_ = false;
    operation->finished_ = true;
    operation->block_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    startReady();
}

} // namespace platform
