#pragma once

// The list behind each kind of scripted fault (the HTTP services' and the account service's):
// faults added through the control port get an id, are listed, removed or cleared, and are taken
// by the request they match, each hit counted so that a fault with a count leaves the list when it
// is used up (a count of -1 stays until removed). Faults that delay an answer wait here, or on a
// timer of their own that `onInterrupt` cuts short, and `interrupt` ends every such wait. Thread-safe: request handlers
// run on the hosts' worker threads while the control port changes the list.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace backend {

// `FaultT` has the members `id` and `remaining`.
template <class FaultT>
class ScriptedFaults {
public:
    static constexpr int64_t kMaxDelayMs = 120000;

    ScriptedFaults() = default;
    ScriptedFaults(const ScriptedFaults&) = delete;
    ScriptedFaults& operator=(const ScriptedFaults&) = delete;

    int64_t add(FaultT fault)
    {
        std::lock_guard lock(mutex_);
        fault.id = nextId_++;
        faults_.push_back(std::move(fault));
        return faults_.back().id;
    }

    bool remove(int64_t id)
    {
        std::lock_guard lock(mutex_);
        return std::erase_if(faults_, [id](const FaultT& fault) { return fault.id == id; }) > 0;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }

    std::vector<FaultT> list() const
    {
        std::lock_guard lock(mutex_);
        return faults_;
    }

    // Waits out a fault's delay; returns early once `interrupt` is called (shutdown).
    void sleepFor(int64_t ms)
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return interrupted_; });
    }

    // For a delay that waits on a timer rather than in `sleepFor`: `wake` is called once, when
    // `interrupt` is (at once when it already was). The id returned takes it back.
    uint64_t onInterrupt(std::function<void()> wake)
    {
        {
            std::lock_guard lock(mutex_);
            if (!interrupted_) {
                const uint64_t id = nextWakeId_++;
                wakes_.emplace(id, std::move(wake));
                return id;
            }
        }
        wake();
        return 0;
    }

    void removeInterruptListener(uint64_t id)
    {
        std::lock_guard lock(mutex_);
        wakes_.erase(id);
    }

    void interrupt()
    {
        std::map<uint64_t, std::function<void()>> wakes;
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
            wakes.swap(wakes_);
        }
        wake_.notify_all();
        // Called outside the lock: a listener may take its own locks.
        for (auto& [id, wake] : wakes)
            wake();
    }

protected:
    // The first fault that `matches` accepts, counting the hit.
    template <class Match>
    std::optional<FaultT> takeFirst(const Match& matches)
    {
        std::lock_guard lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (!matches(*it))
                continue;
            FaultT hit = *it;
            if (it->remaining > 0 && --it->remaining == 0)
                faults_.erase(it);
            return hit;
        }
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::map<uint64_t, std::function<void()>> wakes_;
    uint64_t nextWakeId_ = 1;
    std::vector<FaultT> faults_;
    int64_t nextId_ = 1;
};

} // namespace backend
