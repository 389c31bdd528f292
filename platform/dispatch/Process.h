#pragma once

// An application's process on the simulated phone, as the dispatch layer sees it: the owner of
// everything the application starts. Work carries the process that was current when it was
// queued (`async`, `after`, groups' notify, operations, run-loop timers, delayed performs, URL
// deliveries) and runs with that process current, so a worker's write lands in its own
// application's sandbox whichever application is in front.
//
// Which process is current on a thread:
//  - while a queued task runs, the one it carries (a task queued outside any application carries
//    none and leaves the thread's own answer in place);
//  - inside a `Scope`, the scope's (null: outside any application);
//  - otherwise, on the main thread, the main thread's process (the front application, set by the
//    phone), and on any other thread none.
// Code outside any application (the simulator, tests, an in-process back-end) sees null here,
// and Foundation answers for it with its default context.
//
// Ending a process (`end`, on the main thread) drops everything of it: work waiting on any queue
// or on the main run loop, timers, delayed performs, operations not yet started and, through the
// facilities that registered an end listener, its URL tasks and sockets; then its shared
// instances are destroyed, the last made first. Work already running on a worker finishes; what
// it queues afterwards for the ended process never runs, and is let go of on the main thread.
//
//   auto store = Process::current()->shared<MessageStore>([] { return MessageStore::create(); });

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace platform {

class Process : public std::enable_shared_from_this<Process> {
public:
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Null outside any application (see above).
    static std::shared_ptr<Process> current();
    // The process of main-thread code that no task or scope names: the front application.
    static void setMainThreadProcess(std::shared_ptr<Process> process);
    static std::shared_ptr<Process> mainThreadProcess();

    // Makes `process` current on this thread until the scope ends; null means outside any
    // application.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<Process> process);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool previousSet_;
        std::shared_ptr<Process> previous_;
    };

    bool hasEnded() const { return ended_.load(std::memory_order_acquire); }
    // Any thread: from now on nothing more of the process runs and nothing queued for it is kept.
    // The rest of the end (`end`) is the main thread's. Answers whether this call ended it.
    bool markEnded();
    // Main thread: marks the process ended, drops what belongs to it and destroys its shared
    // instances. Runs once; later calls do nothing.
    void end();

    // The process's one instance of T, made by `make` on first use (under the process's lock, so
    // exactly once however many threads ask) and destroyed when the process ends. An ended process
    // keeps nothing: it gets a fresh instance that lives only as long as the caller holds it.
    template <class T, class Make>
    std::shared_ptr<T> shared(Make&& make)
    {
        return std::static_pointer_cast<T>(
            sharedInstance(std::type_index(typeid(T)), [&]() -> std::shared_ptr<void> { return make(); }));
    }

    // A facility that keeps work or resources per process (a queue, the URL loader, sockets)
    // registers once; the listener is called on the main thread by every `end`, before the
    // shared instances go, and drops what the process owns there.
    using EndListener = void (*)(Process& process);
    static void addEndListener(EndListener listener);

protected:
    Process() = default;
    // Called by `end` after the listeners and before the shared instances are destroyed, with
    // the process current.
    virtual void processWillEnd() { }

private:
    std::shared_ptr<void> sharedInstance(std::type_index type, const std::function<std::shared_ptr<void>()>& make);

    std::atomic<bool> ended_ { false };
    std::atomic<bool> tornDown_ { false };
    std::recursive_mutex sharedMutex_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> shared_;
};

namespace detail {

// A piece of queued work with the process it was queued for. The dispatch layer, the run loop and
// the operation queues keep work in this form.
struct OwnedTask {
    std::shared_ptr<Process> owner;
    std::function<void()> task;

    // Work queued now, for the current process.
    static OwnedTask capture(std::function<void()> task) { return { Process::current(), std::move(task) }; }
    // Plumbing that belongs to no application (it runs other tasks that carry their own owner).
    static OwnedTask unowned(std::function<void()> task) { return { nullptr, std::move(task) }; }

    bool isDropped() const { return owner && owner->hasEnded(); }
    // Runs the task with its owner current; an exception it raises goes to the platform's
    // uncaught-exception path with the owner still current, so the owner's handler hears it.
    void run() const;
};

} // namespace detail

} // namespace platform
