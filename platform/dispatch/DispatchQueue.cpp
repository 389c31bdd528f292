#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/BlockingCondition.h"
#include "platform/dispatch/BlockingWait.h"
#include "platform/dispatch/DroppedTask.h"
#include "platform/dispatch/LiveObjects.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/dispatch/WorkerPool.h"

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
    detail::BlockingCondition done;
    bool finished = false;
    void signal()
    {
        std::lock_guard lock(mutex);
        finished = true;
        done.notifyAll();
    }
    void wait()
    {
        // Made here, after the caller has run the queue's items: what those items held back must
        // be started too.
        BlockingWait blocking;
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    bool isFinished()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
};

// Serial queues, so an ending process's items can be taken out of them.
detail::LiveObjects<DispatchQueue>& serialQueues()
{
    static auto* queues = new detail::LiveObjects<DispatchQueue>();
    return *queues;
}
} // namespace

struct DispatchQueue::SerialState {
    std::mutex mutex;
    std::deque<detail::OwnedTask> pending;
    // A thread runs the queue's items: a drain from the worker pool, or a caller of `sync` running
    // the items before its own block.
    bool active = false;
    // A drain is submitted to the worker pool and has not begun.
    bool scheduled = false;
};

DispatchQueue::DispatchQueue(std::string label, Kind kind)
    : label_(std::move(label))
    , kind_(kind)
{
    if (kind_ == Kind::Serial)
        serial_ = std::make_unique<SerialState>();
}

DispatchQueue::~DispatchQueue()
{
    if (serial_)
        serialQueues().remove(this);
}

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
    std::shared_ptr<DispatchQueue> queue(new DispatchQueue(std::move(label), kind));
    if (kind == Kind::Serial) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&DispatchQueue::dropWorkOf); });
        // Any process may queue work on it.
        serialQueues().add(queue, nullptr);
    }
    return queue;
}

void DispatchQueue::dropWorkOf(Process& process)
{
    for (const auto& queue : serialQueues().liveFor(process)) {
        std::vector<detail::OwnedTask> dropped;
        std::lock_guard lock(queue->serial_->mutex);
        for (auto it = queue->serial_->pending.begin(); it != queue->serial_->pending.end();) {
            if (it->owner.get() == &process) {
                dropped.push_back(std::move(*it));
                it = queue->serial_->pending.erase(it);
            } else {
                ++it;
            }
        }
    }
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

void DispatchQueue::runItem(const detail::OwnedTask& item)
{
    if (item.isDropped())
        return;
    CurrentQueueScope scope(this);
    item.run();
}

void DispatchQueue::async(Task task)
{
    if (!task)
        return;
    detail::OwnedTask item = detail::OwnedTask::capture(std::move(task));
    if (item.isDropped()) {
        // Queued by a worker of an ended process: what the block holds goes back to the main
        // thread, where the objects handed to a queue this way belong.
        detail::releaseDroppedTask(std::move(item));
        return;
    }
    switch (kind_) {
    case Kind::Main:
        // The run loop captures the same process again: it is current on this thread.
        RunLoop::main().post(std::move(item.task));
        return;
    case Kind::Concurrent:
        submitConcurrent(std::move(item), false);
        return;
    case Kind::Serial: {
        bool submit = false;
        {
            std::lock_guard lock(serial_->mutex);
            serial_->pending.push_back(std::move(item));
            if (!serial_->active && !serial_->scheduled) {
                serial_->scheduled = true;
                submit = true;
            }
        }
        if (submit)
            submitSerialDrain();
        return;
    }
    }
}

void DispatchQueue::submitSerialDrain()
{
    auto self = shared_from_this();
    // The drain belongs to no process: it runs the items of whoever queued them.
    detail::WorkerPool::shared().submit(detail::OwnedTask::unowned([self] { self->runSerialBatch(); }));
}

void DispatchQueue::runSerialBatch()
{
    {
        std::lock_guard lock(serial_->mutex);
        serial_->scheduled = false;
        // A caller of `sync` is running the items; it hands what is left back to the pool.
        if (serial_->active)
            return;
        serial_->active = true;
    }
    runSerialItemsUntil({});
}

void DispatchQueue::runSerialItemsUntil(const std::function<bool()>& done)
{
    for (;;) {
        detail::OwnedTask item;
        bool submit = false;
        {
            std::lock_guard lock(serial_->mutex);
            if (serial_->pending.empty() || (done && done())) {
                serial_->active = false;
                if (!serial_->pending.empty() && !serial_->scheduled) {
                    serial_->scheduled = true;
                    submit = true;
                }
            } else {
                item = std::move(serial_->pending.front());
                serial_->pending.pop_front();
            }
        }
        if (!item.task) {
            if (submit)
                submitSerialDrain();
            return;
        }
        runItem(item);
    }
}

void DispatchQueue::asyncAfterCurrentItem(Task task)
{
    if (kind_ != Kind::Concurrent) {
        async(std::move(task));
        return;
    }
    if (!task)
        return;
    detail::OwnedTask item = detail::OwnedTask::capture(std::move(task));
    if (item.isDropped())
        detail::releaseDroppedTask(std::move(item));
    else
        submitConcurrent(std::move(item), true);
}

void DispatchQueue::submitConcurrent(detail::OwnedTask item, bool held)
{
    // The queue outlives its items: a queue that is released with work pending still runs it.
    auto self = shared_from_this();
    auto owner = item.owner;
    detail::OwnedTask job { std::move(owner), [self, item = std::move(item)] { self->runItem(item); } };
    if (held)
        detail::WorkerPool::shared().submitHeld(std::move(job));
    else
        detail::WorkerPool::shared().submit(std::move(job));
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
        CurrentQueueScope scope(this);
        try {
            task();
        } catch (...) {
            reportUncaughtException(std::current_exception());
        }
        return;
    }
    // The waiter is signalled when the queued block goes, whether it ran or was dropped with an
    // ended process: the caller never waits for ever.
    struct SignalWhenGone {
        std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
        ~SignalWhenGone() { waiter->signal(); }
    };
    auto signal = std::make_shared<SignalWhenGone>();
    const std::shared_ptr<Waiter> waiter = signal->waiter;
    // `task` lives on this frame until the waiter is signalled, which is after the block has run.
    Task block = [signal = std::move(signal), &task]() mutable {
        const auto done = std::move(signal);
        task();
    };
    if (kind_ == Kind::Main) {
        async(std::move(block));
        waiter->wait();
        return;
    }
    // A worker that waits runs the block itself, after the items queued before it, when no other
    // thread is running the queue: it never waits for a free worker, so workers blocked on a full
    // pool cannot starve the queue they wait for. The main thread leaves the queue's blocks to
    // the workers (they are never the main thread's), and one of those waiting takes them up.
    detail::OwnedTask item = detail::OwnedTask::capture(std::move(block));
    if (item.isDropped())
        return;
    const bool mayRunHere = !RunLoop::main().isMainThread();
    bool claimed = false;
    bool submit = false;
    {
        std::lock_guard lock(serial_->mutex);
        serial_->pending.push_back(std::move(item));
        if (!serial_->active && mayRunHere) {
            serial_->active = true;
            claimed = true;
        } else if (!serial_->active && !serial_->scheduled) {
            serial_->scheduled = true;
            submit = true;
        }
    }
    if (submit)
        submitSerialDrain();
    if (claimed)
        runSerialItemsUntil([&waiter] { return waiter->isFinished(); });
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

dispatch_queue_t dispatch_get_main_queue() { return DispatchQueue::mainQueue(); }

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
    return DispatchQueue::create(label,
        attr == DispatchQueueAttr::Concurrent ? DispatchQueue::Kind::Concurrent : DispatchQueue::Kind::Serial);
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
