#include "platform/dispatch/WorkerPool.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

namespace platform::detail {

namespace {
constexpr int kMaxThreads = 64;

struct PoolJob {
    std::uint64_t number = 0;
    OwnedTask job;
};

// A worker waiting for a job, woken by its own signal.
struct IdleWorker {
    std::binary_semaphore wake { 0 };
};

struct PoolState {
    std::mutex mutex;
    std::deque<PoolJob> jobs;
    std::uint64_t nextNumber = 1;
    // Waiting workers, the latest to start waiting last. A job wakes that one: it has slept the
    // least, so its processor is the likeliest to be awake still and its caches warm, where the
    // longest sleeper (what waking any waiter of one condition gives) wakes slowest.
    std::vector<IdleWorker*> idle;
    // Workers signalled or started that have not looked at the jobs yet.
    int coming = 0;
    int threads = 0;
    // Workers between taking a job and looking at the jobs again (running it and what it took
    // back).
    int running = 0;
};

// While this thread runs the work of a `runThenTakeBack`: the numbers of the jobs it submits.
thread_local std::vector<std::uint64_t>* jobsSubmittedHere = nullptr;
// The jobs this thread holds: submitted without waking a worker for them, not yet taken back.
// One scope per `runThenTakeBack` that runs on the thread, the innermost first.
struct HeldJobs {
    std::vector<std::uint64_t> numbers;
    HeldJobs* outer = nullptr;
};
thread_local HeldJobs* jobsHeldHere = nullptr;

PoolState& state()
{
    // Never destroyed: detached workers wait on it until the process ends.
    static PoolState* s = new PoolState();
    return *s;
}
} // namespace

WorkerPool& WorkerPool::shared()
{
    static WorkerPool* pool = [] {
        Process::addEndListener([](Process& process) {
            std::vector<OwnedTask> dropped;
            auto& s = state();
            std::lock_guard lock(s.mutex);
            for (auto it = s.jobs.begin(); it != s.jobs.end();) {
                if (it->job.owner.get() == &process) {
                    dropped.push_back(std::move(it->job));
                    it = s.jobs.erase(it);
                } else {
                    ++it;
                }
            }
            // Dropped jobs are destroyed after the lock is let go (declared first, destroyed last).
        });
        return new WorkerPool();
    }();
    return *pool;
}

void WorkerPool::submit(OwnedTask job) { enqueue(std::move(job), true); }

void WorkerPool::submitHeld(OwnedTask job) { enqueue(std::move(job), !jobsSubmittedHere || !jobsHeldHere); }

namespace {
// With the pool's lock held: makes sure a worker comes for each waiting job, waking the latest
// idle one or starting a thread. Answers whether a thread is to be started, and fills `woken`.
bool callWorkerLocked(PoolState& s, IdleWorker*& woken)
{
    if (s.coming >= static_cast<int>(s.jobs.size()))
        return false;
    if (!s.idle.empty()) {
        woken = s.idle.back();
        s.idle.pop_back();
        ++s.coming;
        return false;
    }
    if (s.threads >= kMaxThreads)
        return false;
    ++s.threads;
    ++s.coming;
    return true;
}
} // namespace

void WorkerPool::enqueue(OwnedTask job, bool wake)
{
    if (job.isDropped())
        return;
    auto& s = state();
    bool spawn = false;
    IdleWorker* woken = nullptr;
    {
        std::lock_guard lock(s.mutex);
        const std::uint64_t number = s.nextNumber++;
        s.jobs.push_back({ number, std::move(job) });
        if (jobsSubmittedHere)
            jobsSubmittedHere->push_back(number);
        if (wake)
            spawn = callWorkerLocked(s, woken);
        else
            jobsHeldHere->numbers.push_back(number);
    }
    if (spawn)
        std::thread([this] { workerLoop(); }).detach();
    if (woken)
        woken->wake.release();
}

bool WorkerPool::holdsJobsHere()
{
    for (const HeldJobs* scope = jobsHeldHere; scope; scope = scope->outer) {
        if (!scope->numbers.empty())
            return true;
    }
    return false;
}

void WorkerPool::wakeForHeldJobs()
{
    if (!holdsJobsHere())
        return;
    auto& s = state();
    int spawns = 0;
    std::vector<IdleWorker*> woken;
    {
        std::lock_guard lock(s.mutex);
        for (HeldJobs* scope = jobsHeldHere; scope; scope = scope->outer) {
            for (std::size_t i = 0; i < scope->numbers.size(); ++i) {
                IdleWorker* worker = nullptr;
                if (callWorkerLocked(s, worker))
                    ++spawns;
                if (worker)
                    woken.push_back(worker);
            }
            scope->numbers.clear();
        }
    }
    for (int i = 0; i < spawns; ++i)
        std::thread([this] { workerLoop(); }).detach();
    for (IdleWorker* worker : woken)
        worker->wake.release();
}

void WorkerPool::workerLoop()
{
    auto& s = state();
    IdleWorker self;
    for (;;) {
        OwnedTask job;
        {
            std::lock_guard lock(s.mutex);
            --s.coming;
            if (!s.jobs.empty()) {
                job = std::move(s.jobs.front().job);
                s.jobs.pop_front();
                ++s.running;
            } else {
                s.idle.push_back(&self);
            }
        }
        if (!job.task) {
            // Counted as coming again by whoever signals it.
            self.wake.acquire();
            continue;
        }
        // The job goes as soon as it has run, before any job is taken back: letting it go can
        // finish an operation, which must not wait for other work.
        runThenTakeBack([&job] {
            if (!job.isDropped())
                job.run();
            job = {};
        });
        // Looks at the jobs again at once, as a worker just come.
        std::lock_guard lock(s.mutex);
        ++s.coming;
        --s.running;
    }
}

bool WorkerPool::isIdleForTesting()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.jobs.empty() && s.running == 0;
}

void WorkerPool::runThenTakeBack(const std::function<void()>& work)
{
    std::vector<std::uint64_t> submitted;
    // Held jobs stay held while the ones taken back run: one of those that waits wakes workers
    // for the others.
    HeldJobs held;
    held.outer = jobsHeldHere;
    jobsHeldHere = &held;
    struct Restore {
        HeldJobs& held;
        ~Restore() { jobsHeldHere = held.outer; }
    } restore { held };
    {
        struct Recording {
            std::vector<std::uint64_t>* outer;
            explicit Recording(std::vector<std::uint64_t>* mine)
                : outer(std::exchange(jobsSubmittedHere, mine))
            {
            }
            ~Recording() { jobsSubmittedHere = outer; }
        } recording(&submitted);
        work();
    }
    auto& s = state();
    for (const std::uint64_t number : submitted) {
        OwnedTask job;
        {
            std::lock_guard lock(s.mutex);
            const auto found = std::find_if(s.jobs.begin(), s.jobs.end(),
                [number](const PoolJob& waiting) { return waiting.number == number; });
            if (found == s.jobs.end())
                continue; // a worker has it
            job = std::move(found->job);
            s.jobs.erase(found);
        }
        std::erase(held.numbers, number);
        if (!job.isDropped())
            job.run();
    }
}

} // namespace platform::detail
