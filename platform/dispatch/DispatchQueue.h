#pragma once

// Dispatch queues: the main queue (the main run loop), global concurrent queues by priority,
// and serial or concurrent queues of one's own. Work on the non-main queues runs on a shared pool
// of worker threads. `after` measures its delay on the main run loop's clock, so a virtual clock
// drives it in tests.
//
// Every item carries the process that queued it (see Process.h): it runs with that process
// current, and is dropped unrun once that process has ended. `sync` returns even then.
//
// The free functions below keep the platform's names for the same operations
// (`dispatch_async(dispatch_get_main_queue(), ...)`).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/Process.h"

namespace platform {

class DispatchGroup;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;
    enum class Kind { Main, Serial, Concurrent };
    enum class Priority { High, Default, Low, Background };

    static std::shared_ptr<DispatchQueue> mainQueue();
    static std::shared_ptr<DispatchQueue> globalQueue(Priority priority = Priority::Default);
    static std::shared_ptr<DispatchQueue> create(std::string label, Kind kind = Kind::Serial);
    // The queue whose work the calling thread is running, or null outside any queue (the main
    // thread outside a queue item counts as the main queue).
    static std::shared_ptr<DispatchQueue> current();

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    void async(Task task);
    // `async` for work nothing waits for, such as a report sent once an exchange is over. On a
    // concurrent queue, from inside an item of a non-main queue, it wakes no worker: the item's
    // thread runs it once the item has returned, unless a worker that has come free takes it
    // first, or the item starts waiting on one of the platform's waits (a semaphore, a group, a
    // `sync`, an operation queue, a synchronous load), whose BlockingWait wakes a worker for it
    // (BlockingWait.h). The item must not wait for it by other means. Anywhere else it is `async`.
    void asyncAfterCurrentItem(Task task);
    // Runs `task` on this queue and waits for it. Runs inline when the caller is already on this
    // queue (or on any thread for a concurrent queue), so a sync onto one's own queue cannot
    // deadlock.
    void sync(Task task);
    // Runs `task` on this queue after `delaySeconds` on the main run loop's clock.
    void after(double delaySeconds, Task task);
    bool isCurrent() const;

private:
    DispatchQueue(std::string label, Kind kind);
    void runSerialBatch();
    // Runs the serial queue's items on this thread, in order, until `done` answers true (after an
    // item) or none is left; the caller holds the queue (`active`) while it does.
    void runSerialItemsUntil(const std::function<bool()>& done);
    void submitSerialDrain();
    // Hands an item of a concurrent queue to the workers (`held`: see `asyncAfterCurrentItem`).
    void submitConcurrent(detail::OwnedTask item, bool held);
    void runItem(const detail::OwnedTask& item);
    static void dropWorkOf(Process& process);

    struct SerialState;
    std::string label_;
    Kind kind_;
    std::unique_ptr<SerialState> serial_;
};

using dispatch_queue_t = std::shared_ptr<DispatchQueue>;
using dispatch_block_t = std::function<void()>;

enum dispatch_queue_priority_t : long {
    DISPATCH_QUEUE_PRIORITY_HIGH = 2,
    DISPATCH_QUEUE_PRIORITY_DEFAULT = 0,
    DISPATCH_QUEUE_PRIORITY_LOW = -2,
    DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768,
};
enum class DispatchQueueAttr { Serial, Concurrent };
inline constexpr DispatchQueueAttr DISPATCH_QUEUE_SERIAL = DispatchQueueAttr::Serial;
inline constexpr DispatchQueueAttr DISPATCH_QUEUE_CONCURRENT = DispatchQueueAttr::Concurrent;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags = 0);
dispatch_queue_t dispatch_queue_create(const std::string& label, DispatchQueueAttr attr);
void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_sync(const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_after(double delaySeconds, const dispatch_queue_t& queue, dispatch_block_t block);

// Once-only guards.
using dispatch_once_t = std::once_flag;
inline void dispatch_once(dispatch_once_t& flag, const dispatch_block_t& block) { std::call_once(flag, block); }

} // namespace platform
