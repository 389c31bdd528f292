#include "platform/net/URLTaskDelivery.h"

#include <vector>

#include "platform/dispatch/LiveObjects.h"

#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/WorkerPool.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSessionTask.h"

namespace platform::detail {

namespace {
// How many batches this thread has open, and the mailboxes whose drain waits for the outermost to
// close.
thread_local int batchesOpen = 0;
thread_local std::vector<std::shared_ptr<URLTaskDelivery>> drainsAtBatchEnd;

// Mailboxes of tasks made inside an application, so an ending process's tasks can be abandoned.
LiveObjects<URLTaskDelivery>& ownedMailboxes()
{
    static auto* mailboxes = new LiveObjects<URLTaskDelivery>();
    return *mailboxes;
}
} // namespace

URLTaskDelivery::Batch::Batch() { ++batchesOpen; }

URLTaskDelivery::Batch::~Batch()
{
    if (--batchesOpen > 0)
        return;
    std::vector<std::shared_ptr<URLTaskDelivery>> drains;
    drains.swap(drainsAtBatchEnd);
    // One delivery due on a worker queue may run on this thread when it is the engine's
    // (CurlEngine::mayDeliverHere); the others go to their queues first, so none waits behind it.
    std::shared_ptr<URLTaskDelivery> here;
    for (auto& mailbox : drains) {
        if (!here && !mailbox->deliversOnMainQueue())
            here = std::move(mailbox);
        else
            mailbox->scheduleDrain();
    }
    if (here)
        here->drainHereOrSchedule();
}

void URLTaskDelivery::drainHereOrSchedule()
{
    CurlEngine& engine = CurlEngine::shared();
    if (!engine.mayDeliverHere()) {
        scheduleDrain();
        return;
    }
    {
        Process::Scope scope(owner_);
        // What the delivery hands on to a worker queue (the network manager's decoding) is run
        // here too once the delivery returns, unless a worker has taken it up by then.
        WorkerPool::shared().runThenTakeBack(
            [&] { queue_->addOperationWithBlockRunningHereIfFree([self = shared_from_this()] { self->drain(); }); });
    }
    engine.deliveredHere();
}

std::shared_ptr<URLTaskDelivery> URLTaskDelivery::create(std::weak_ptr<NSURLSessionTask> task,
    std::shared_ptr<NSOperationQueue> queue, Mode mode)
{
    std::shared_ptr<URLTaskDelivery> mailbox(new URLTaskDelivery(std::move(task), std::move(queue), mode));
    if (mailbox->owner_) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&URLTaskDelivery::abandonTasksOf); });
        ownedMailboxes().add(mailbox, mailbox->owner_.get());
    }
    return mailbox;
}

URLTaskDelivery::URLTaskDelivery(std::weak_ptr<NSURLSessionTask> task, std::shared_ptr<NSOperationQueue> queue,
    Mode mode)
    : task_(std::move(task))
    , queue_(std::move(queue))
    , mode_(mode)
    , owner_(Process::current())
{
}

URLTaskDelivery::~URLTaskDelivery()
{
    if (owner_)
        ownedMailboxes().remove(this);
}

void URLTaskDelivery::abandonTasksOf(Process& process)
{
    for (const auto& mailbox : ownedMailboxes().liveFor(process))
        mailbox->abandon();
}

void URLTaskDelivery::abandon()
{
    std::shared_ptr<NSURLSessionTask> released;
    std::deque<Item> dropped;
    std::shared_ptr<CurlTransfer> transfer;
    {
        std::lock_guard lock(mutex_);
        completed_ = true;
        delivered_ = true;
        waitingForDelegate_ = false;
        dropped.swap(items_);
        body_.clear();
        released.swap(keepAlive_);
        transfer = transfer_.lock();
    }
    cancelTimer();
    if (transfer)
        CurlEngine::shared().abort(transfer);
    // The task, and the completion block it holds, are released here on the main thread.
}

void URLTaskDelivery::transferDidReceiveResponse(std::shared_ptr<NSHTTPURLResponse> response)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return;
        response_ = response;
        schedule = enqueueLocked(Item { Item::Kind::Response, std::move(response), {}, std::nullopt });
    }
    if (schedule)
        scheduleDrain();
}

void URLTaskDelivery::transferDidReceiveData(std::string_view bytes)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return;
        if (mode_ == Mode::Accumulate) {
            body_.append(bytes);
            return;
        }
        schedule = enqueueLocked(Item { Item::Kind::Data, nullptr, std::string(bytes), std::nullopt });
    }
    if (schedule)
        scheduleDrain();
}

void URLTaskDelivery::transferDidFinish(std::optional<NSError> error)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return;
        Item completion { Item::Kind::Completion, nullptr, {}, std::move(error) };
        if (!completion.error && mode_ == Mode::Accumulate) {
            completion.response = response_;
            completion.data = std::move(body_);
            completion.hasData = true;
        }
        completed_ = true;
        schedule = enqueueLocked(std::move(completion));
    }
    cancelTimer();
    if (schedule)
        scheduleDrain();
}

bool URLTaskDelivery::completeWithError(NSError error)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return false;
        completed_ = true;
        // The outcome is decided from outside: chunks not yet delivered are dropped, and a
        // delegate that has not yet allowed the task to go on is not waited for.
        std::erase_if(items_, [](const Item& item) { return item.kind == Item::Kind::Data; });
        waitingForDelegate_ = false;
        body_.clear();
        schedule = enqueueLocked(Item { Item::Kind::Completion, nullptr, {}, std::move(error) });
    }
    cancelTimer();
    if (schedule)
        scheduleDrain();
    return true;
}

bool URLTaskDelivery::deliversOnMainQueue() const { return queue_ == NSOperationQueue::mainQueue(); }

bool URLTaskDelivery::isCompleted() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

void URLTaskDelivery::keepTaskUntilDelivered(std::shared_ptr<NSURLSessionTask> task)
{
    std::lock_guard lock(mutex_);
    if (!delivered_)
        keepAlive_ = std::move(task);
}

void URLTaskDelivery::continueAfterResponse()
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (!waitingForDelegate_)
            return;
        waitingForDelegate_ = false;
        if (!draining_ && !items_.empty()) {
            draining_ = true;
            schedule = true;
        }
    }
    if (schedule)
        scheduleDrain();
}

bool URLTaskDelivery::cancelAfterResponse(NSError error)
{
    bool wasRunning = false;
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        wasRunning = !completed_;
        completed_ = true;
        items_.clear();
        body_.clear();
        waitingForDelegate_ = false;
        schedule = enqueueLocked(Item { Item::Kind::Completion, nullptr, {}, std::move(error) });
    }
    cancelTimer();
    if (schedule)
        scheduleDrain();
    return wasRunning;
}

bool URLTaskDelivery::enqueueLocked(Item item)
{
    items_.push_back(std::move(item));
    if (draining_ || waitingForDelegate_)
        return false;
    draining_ = true;
    return true;
}

void URLTaskDelivery::scheduleDrain()
{
    if (batchesOpen > 0) {
        drainsAtBatchEnd.push_back(shared_from_this());
        return;
    }
    // The drain is the owning process's work, whichever thread the transfer reported on.
    Process::Scope scope(owner_);
    // The operation holds the mailbox, not the task: the task is taken on the delivery queue.
    // FIXME: a caller that cancels every operation of its own delegate queue also cancels this
    // drain, and the task's remaining items are never delivered; nothing in the application does.
    queue_->addOperationWithBlock([self = shared_from_this()] { self->drain(); });
}

void URLTaskDelivery::drain()
{
    const std::shared_ptr<NSURLSessionTask> task = task_.lock();
    for (;;) {
        Item item;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty() || waitingForDelegate_) {
                draining_ = false;
                return;
            }
            item = std::move(items_.front());
            items_.pop_front();
            if (item.kind == Item::Kind::Response && mode_ == Mode::Delegate)
                waitingForDelegate_ = true;
        }
        // Only a task that was never started can be gone here; nobody awaits its items.
        if (!task)
            continue;
        switch (item.kind) {
        case Item::Kind::Response:
            task->deliverResponse(std::move(item.response), mode_ == Mode::Delegate);
            break;
        case Item::Kind::Data:
            task->deliverData(item.data);
            break;
        case Item::Kind::Completion: {
            trace().mark(LoadTrace::Mark::Delivering);
            task->deliverCompletion(item.hasData ? std::optional<std::string>(std::move(item.data)) : std::nullopt,
                std::move(item.response), std::move(item.error));
            trace().mark(LoadTrace::Mark::Completed);
            trace().report("queue:" + queue_->name(), task->failingURL());
            std::shared_ptr<NSURLSessionTask> released;
            {
                std::lock_guard lock(mutex_);
                delivered_ = true;
                released.swap(keepAlive_);
            }
            break;
        }
        }
    }
}

void URLTaskDelivery::startTimeout(double interval, const std::shared_ptr<CurlTransfer>& transfer)
{
    {
        std::lock_guard lock(mutex_);
        transfer_ = transfer;
    }
    Process::Scope scope(owner_);
    TimedLoad::startTimeout(shared_from_this(), interval, transfer);
}

} // namespace platform::detail
