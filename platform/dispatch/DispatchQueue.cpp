#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/dispatch/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <vector>

namespace platform {

namespace {
// The queues whose items the calling thread is running, innermost last (a sync onto another
// queue runs inline and nests).
thread_local std::vector<const DispatchQueue*> currentQueues;

struct CurrentQueueScope {
    explicit CurrentQueueScope(const DispatchQueue* queue) { currentQueues.push_back(queue); }
    ~CurrentQueueScope() { currentQueues.pop_back(); }
};

struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    void signal()
    {
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
};
} // namespace

struct DispatchQueue::SerialState {
    std::mutex mutex;
    std::deque<Task> pending;
    bool draining = false;
};

DispatchQueue::DispatchQueue(std::string label, Kind kind)
    : label_(std::move(label))
    , kind_(kind)
{
    if (kind_ == Kind::Serial)
        serial_ = std::make_unique<SerialState>();
}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::mainQueue()
{
    static std::shared_ptr<DispatchQueue> queue(new DispatchQueue("com.apple.main-thread", Kind::Main));
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::globalQueue(Priority priority)
{
    static std::shared_ptr<DispatchQueue> queues[] = {
        std::shared_ptr<DispatchQueue>(new DispatchQueue("com.apple.root.high-priority", Kind::Concurrent)),
        std::shared_ptr<DispatchQueue>(new DispatchQueue("com.apple.root.default-priority", Kind::Concurrent)),
        std::shared_ptr<DispatchQueue>(new DispatchQueue("com.apple.root.low-priority", Kind::Concurrent)),
        std::shared_ptr<DispatchQueue>(new DispatchQueue("com.apple.root.background-priority", Kind::Concurrent)),
    };
    return queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, Kind kind)
{
    if (kind == Kind::Main)
        kind = Kind::Serial;
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), kind));
}

std::shared_ptr<DispatchQueue> DispatchQueue::current()
{
    if (!currentQueues.empty()) {
        auto* raw = currentQueues.back();
        return const_cast<DispatchQueue*>(raw)->shared_from_this();
    }
    if (RunLoop::main().isMainThread())
        return mainQueue();
    return nullptr;
}

bool DispatchQueue::isCurrent() const
{
    if (kind_ == Kind::Main)
        return RunLoop::main().isMainThread();
    for (auto* queue : currentQueues) {
        if (queue == this)
            return true;
    }
    return false;
}

void DispatchQueue::runItem(const Task& task)
{
    CurrentQueueScope scope(this);
    try {
        task();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
}

void DispatchQueue::async(Task task)
{
    if (!task)
        return;
    switch (kind_) {
    case Kind::Main:
        RunLoop::main().post(std::move(task));
        return;
    case Kind::Concurrent: {
        // The queue outlives its items: a queue that is released with work pending still runs it.
        auto self = shared_from_this();
        detail::WorkerPool::shared().submit([self, task = std::move(task)] { self->runItem(task); });
        return;
    }
    case Kind::Serial: {
        bool startDrain = false;
        {
            std::lock_guard lock(serial_->mutex);
            serial_->pending.push_back(std::move(task));
            if (!serial_->draining) {
                serial_->draining = true;
                startDrain = true;
            }
        }
        if (startDrain) {
            auto self = shared_from_this();
            detail::WorkerPool::shared().submit([self] { self->runSerialBatch(); });
        }
        return;
    }
    }
}

void DispatchQueue::runSerialBatch()
{
    for (;;) {
        Task task;
        {
            std::lock_guard lock(serial_->mutex);
            if (serial_->pending.empty()) {
                serial_->draining = false;
                return;
            }
            task = std::move(serial_->pending.front());
            serial_->pending.pop_front();
        }
        runItem(task);
    }
}

void DispatchQueue::sync(Task task)
{
    if (!task)
        return;
    if (isCurrent() || kind_ == Kind::Concurrent) {
        if (kind_ == Kind::Main) {
            task();
            return;
        }
        runItem(task);
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    async([waiter, &task] {
        try {
            task();
        } catch (...) {
            waiter->signal();
            throw;
        }
        waiter->signal();
    });
    waiter->wait();
}

void DispatchQueue::after(double delaySeconds, Task task)
{
    if (!task)
        return;
    auto self = shared_from_this();
    RunLoop::main().postAfter(delaySeconds, [self, task = std::move(task)]() mutable {
        if (self->kind_ == Kind::Main)
            task();
        else
            self->async(std::move(task));
    });
}

dispatch_queue_t dispatch_get_main_queue()
{
    return DispatchQueue::mainQueue();
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long)
{
    switch (priority) {
    case DISPATCH_QUEUE_PRIORITY_HIGH:
        return DispatchQueue::globalQueue(DispatchQueue::Priority::High);
    case DISPATCH_QUEUE_PRIORITY_LOW:
        return DispatchQueue::globalQueue(DispatchQueue::Priority::Low);
    case DISPATCH_QUEUE_PRIORITY_BACKGROUND:
        return DispatchQueue::globalQueue(DispatchQueue::Priority::Background);
    default:
        return DispatchQueue::globalQueue(DispatchQueue::Priority::Default);
    }
}

dispatch_queue_t dispatch_queue_create(const std::string& label, DispatchQueueAttr attr)
{
    return DispatchQueue::create(label, attr == DispatchQueueAttr::Concurrent ? DispatchQueue::Kind::Concurrent : DispatchQueue::Kind::Serial);
}

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block)
{
    if (queue)
        queue->async(std::move(block));
}

void dispatch_sync(const dispatch_queue_t& queue, dispatch_block_t block)
{
    if (queue)
        queue->sync(std::move(block));
}

void dispatch_after(double delaySeconds, const dispatch_queue_t& queue, dispatch_block_t block)
{
    if (queue)
        queue->after(delaySeconds, std::move(block));
}

} // namespace platform
