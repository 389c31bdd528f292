#pragma once

// A dispatch group counts outstanding work; `notify` runs a block on a queue once the count is
// back to zero, and `wait` blocks the calling thread (real time) until then.

#include "platform/dispatch/BlockingCondition.h"
#include "platform/dispatch/DispatchQueue.h"

#include <vector>

namespace platform {

class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
public:
    static std::shared_ptr<DispatchGroup> create();

    void enter();
    void leave();
    // Runs `task` on `queue` as part of the group.
    void async(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Task task);
    // Runs `task` on `queue` once the group is empty (at once if it is empty now). Each notify
    // runs once.
    void notify(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Task task);
    // Waits until the group is empty; a negative timeout waits for ever. Answers true when the
    // group emptied, false on time-out.
    bool wait(double timeoutSeconds = -1);
    long count() const;

private:
    DispatchGroup() = default;
    mutable std::mutex mutex_;
    detail::BlockingCondition emptied_;
    long count_ = 0;
    struct Notification {
        std::shared_ptr<DispatchQueue> queue;
        DispatchQueue::Task task;
        std::shared_ptr<Process> owner;
    };
    std::vector<Notification> notifications_;
};

using dispatch_group_t = std::shared_ptr<DispatchGroup>;
inline constexpr double DISPATCH_TIME_FOREVER = -1;
dispatch_group_t dispatch_group_create();
void dispatch_group_enter(const dispatch_group_t& group);
void dispatch_group_leave(const dispatch_group_t& group);
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// Answers 0 when the group emptied, non-zero on time-out (seconds; DISPATCH_TIME_FOREVER waits).
long dispatch_group_wait(const dispatch_group_t& group, double timeoutSeconds);

} // namespace platform
