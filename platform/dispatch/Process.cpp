#include "platform/dispatch/Process.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/UncaughtException.h"

namespace platform {

namespace {

// The thread's own answer: unset (fall back to the main thread's process or to none), or set by a
// scope or a running task, possibly to null (outside any application).
struct ThreadProcess {
    bool set = false;
    std::shared_ptr<Process> process;
};
thread_local ThreadProcess threadProcess;

std::mutex& mainThreadMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Process>& mainThreadStorage()
{
    // Never destroyed: tasks may still ask while the program exits.
    static auto* process = new std::shared_ptr<Process>();
    return *process;
}

std::mutex& listenersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Process::EndListener>& listeners()
{
    static auto* list = new std::vector<Process::EndListener>();
    return *list;
}

// Puts the thread back to "unset" for a task that carries no process: on the main thread it then
// runs for the front application, as code the person's taps reach does.
struct UnsetScope {
    UnsetScope()
        : previous(std::exchange(threadProcess, ThreadProcess {}))
    {
    }
    ~UnsetScope() { threadProcess = std::move(previous); }
    ThreadProcess previous;
};

} // namespace

Process::~Process() = default;

std::shared_ptr<Process> Process::current()
{
    if (threadProcess.set)
        return threadProcess.process;
    if (RunLoop::main().isMainThread())
        return mainThreadProcess();
    return nullptr;
}

void Process::setMainThreadProcess(std::shared_ptr<Process> process)
{
    std::shared_ptr<Process> previous;
    std::lock_guard lock(mainThreadMutex());
    previous = std::exchange(mainThreadStorage(), std::move(process));
}

std::shared_ptr<Process> Process::mainThreadProcess()
{
    std::lock_guard lock(mainThreadMutex());
    return mainThreadStorage();
}

Process::Scope::Scope(std::shared_ptr<Process> process)
    : previousSet_(threadProcess.set)
    , previous_(std::move(threadProcess.process))
{
    threadProcess.set = true;
    threadProcess.process = std::move(process);
}

Process::Scope::~Scope()
{
    threadProcess.set = previousSet_;
    threadProcess.process = std::move(previous_);
}

bool Process::markEnded() { return !ended_.exchange(true, std::memory_order_acq_rel); }

void Process::end()
{
    FL_ASSERT_MAIN_THREAD();
    markEnded();
    if (tornDown_.exchange(true))
        return;
    // Listeners and destructors run with this process current, so whatever they reach for of the
    // platform's per-process objects is this process's, and whatever they queue is dropped.
    const std::shared_ptr<Process> self = shared_from_this();
    Scope scope(self);
    std::vector<EndListener> toCall;
    {
        std::lock_guard lock(listenersMutex());
        toCall = listeners();
    }
    for (EndListener listener : toCall)
        listener(*this);
    processWillEnd();
    for (;;) {
        std::shared_ptr<void> instance;
        {
            std::lock_guard lock(sharedMutex_);
            if (shared_.empty())
                break;
            instance = std::move(shared_.back().second);
            shared_.pop_back();
        }
        // Destroyed outside the lock: a destructor may ask for another shared instance.
        instance.reset();
    }
}

std::shared_ptr<void> Process::sharedInstance(std::type_index type, const std::function<std::shared_ptr<void>()>& make)
{
    std::lock_guard lock(sharedMutex_);
    for (const auto& [madeType, instance] : shared_) {
        if (madeType == type)
            return instance;
    }
    if (hasEnded())
        return make();
    std::shared_ptr<void> made = make();
    // `make` may have asked for this same type through another path; the first one kept wins.
    for (const auto& [madeType, instance] : shared_) {
        if (madeType == type)
            return instance;
    }
    shared_.emplace_back(type, made);
    return made;
}

void Process::addEndListener(EndListener listener)
{
    std::lock_guard lock(listenersMutex());
    for (EndListener known : listeners()) {
        if (known == listener)
            return;
    }
    listeners().push_back(listener);
}

namespace detail {

void OwnedTask::run() const
{
    if (owner) {
        Process::Scope scope(owner);
        try {
            task();
        } catch (...) {
            reportUncaughtException(std::current_exception());
        }
        return;
    }
    UnsetScope unset;
    try {
        task();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
}

} // namespace detail

} // namespace platform
