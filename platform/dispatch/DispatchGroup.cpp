#include "platform/dispatch/DispatchGroup.h"

#include "platform/dispatch/BlockingWait.h"

namespace platform {

std::shared_ptr<DispatchGroup> DispatchGroup::create() { return std::shared_ptr<DispatchGroup>(new DispatchGroup()); }

void DispatchGroup::enter()
{
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave()
{
    std::vector<Notification> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ <= 0)
            return; // an unbalanced leave; the platform would trap, we refuse to go negative
        if (--count_ > 0)
            return;
        ready.swap(notifications_);
        emptied_.notifyAll();
    }
    for (auto& notification : ready) {
        // Queued for the process that asked to be notified, whichever thread left last.
        Process::Scope scope(std::move(notification.owner));
        notification.queue->async(std::move(notification.task));
    }
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Task task)
{
    enter();
    auto self = shared_from_this();
    // The group is left when the block goes: after it ran, when it threw, or when it was dropped
    // unrun with an ended process. Otherwise the group would never empty.
    struct Leave {
        std::shared_ptr<DispatchGroup> group;
        ~Leave()
        {
            if (group)
                group->leave();
        }
    };
    auto leave = std::make_shared<Leave>();
    leave->group = self;
    queue->async([leave = std::move(leave), task = std::move(task)] { task(); });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Task task)
{
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) {
            notifications_.push_back({ queue, std::move(task), Process::current() });
            return;
        }
    }
    queue->async(std::move(task));
}

bool DispatchGroup::wait(double timeoutSeconds)
{
    BlockingWait blocking;
    std::unique_lock lock(mutex_);
    if (timeoutSeconds < 0) {
        emptied_.wait(lock, [&] { return count_ == 0; });
        return true;
    }
    return emptied_.waitFor(lock, timeoutSeconds, [&] { return count_ == 0; });
}

long DispatchGroup::count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

dispatch_group_t dispatch_group_create() { return DispatchGroup::create(); }
void dispatch_group_enter(const dispatch_group_t& group) { group->enter(); }
void dispatch_group_leave(const dispatch_group_t& group) { group->leave(); }
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block)
{
    group->async(queue, std::move(block));
}
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block)
{
    group->notify(queue, std::move(block));
}
long dispatch_group_wait(const dispatch_group_t& group, double timeoutSeconds)
{
    return group->wait(timeoutSeconds) ? 0 : 1;
}

} // namespace platform
