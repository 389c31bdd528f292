#pragma once

// The list behind each kind of scripted fault (the HTTP services' and the account service's):
// faults added through the control port get an id, are listed, removed or cleared, and are taken
// by the request they match, each hit counted so that a fault with a count leaves the list when it
// is used up (a count of -1 stays until removed).
//
// Faults that delay an answer wait here (`sleepFor`), or on a timer of their own that
// `onInterrupt` cuts short; `interrupt` ends every such wait. A held fault keeps each request it
// takes waiting until the fault is released (or removed, cleared, or the server shuts down): a test
// holds a request in flight for as long as it needs, whatever the machine's speed. Once released, a
// fault holds nothing more. A request waits for its release either on its own thread
// (`waitForRelease`) or, on an event-driven host that must not block its thread, through a call
// made at the release (`whenReleased`).
//
// Thread-safe: requests are taken on the hosts' threads while the control port changes the list.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace backend {

// `FaultT` has the members `id`, `remaining` and `hold`.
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
        if (fault.hold)
            holds_[fault.id] = Hold {};
        faults_.push_back(std::move(fault));
        return faults_.back().id;
    }

    bool remove(int64_t id)
    {
        std::vector<std::function<void()>> wakes;
        bool removed = false;
        {
            std::lock_guard lock(mutex_);
            removed = std::erase_if(faults_, [id](const FaultT& fault) { return fault.id == id; }) > 0;
            if (auto hold = holds_.find(id); hold != holds_.end()) {
                releaseLocked(hold->second, wakes);
                removed = true;
            }
        }
        notify(wakes);
        return removed;
    }

    void clear()
    {
        std::vector<std::function<void()>> wakes;
        {
            std::lock_guard lock(mutex_);
            faults_.clear();
            for (auto& [id, hold] : holds_)
                releaseLocked(hold, wakes);
        }
        notify(wakes);
    }

    // Lets go the requests a held fault keeps waiting, and any it takes later. The number of
    // requests that were waiting; nothing when no held fault has this id (a fault used up by its
    // count is still known here).
    std::optional<int64_t> release(int64_t id)
    {
        std::vector<std::function<void()>> wakes;
        int64_t waiting = 0;
        {
            std::lock_guard lock(mutex_);
            const auto hold = holds_.find(id);
            if (hold == holds_.end())
                return std::nullopt;
            waiting = hold->second.waiting;
            releaseLocked(hold->second, wakes);
        }
        notify(wakes);
        return waiting;
    }

    // How many requests a held fault keeps waiting now (0 for any other id).
    int64_t waiting(int64_t id) const
    {
        std::lock_guard lock(mutex_);
        const auto hold = holds_.find(id);
        return hold == holds_.end() ? 0 : hold->second.waiting;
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

    // Waits, on the caller's thread, until the held fault `id` is released (or `interrupt`).
    void waitForRelease(int64_t id)
    {
        std::unique_lock lock(mutex_);
        // Entries of `holds_` are never erased, so the reference stays valid while waiting.
        Hold& hold = holds_[id];
        if (hold.released || interrupted_)
            return;
        ++hold.waiting;
        wake_.wait(lock, [this, &hold] { return hold.released || interrupted_; });
        --hold.waiting;
    }

    // Calls `wake` once the held fault `id` is released (or at `interrupt`), at once when it
    // already is. `wake` runs on the releasing thread, outside the lock: it should only hand the
    // request back to its own executor.
    void whenReleased(int64_t id, std::function<void()> wake)
    {
        {
            std::lock_guard lock(mutex_);
            Hold& hold = holds_[id];
            if (!hold.released && !interrupted_) {
                ++hold.waiting;
                hold.wakes.push_back(std::move(wake));
                return;
            }
        }
        wake();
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
        std::vector<std::function<void()>> wakes;
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
            for (auto& [id, wake] : wakes_)
                wakes.push_back(std::move(wake));
            wakes_.clear();
            for (auto& [id, hold] : holds_)
                releaseLocked(hold, wakes);
        }
        notify(wakes);
    }

protected:
    // The first fault that `matches` accepts, counting the hit. A held fault's request then
    // waits for its release through `waitForRelease` or `whenReleased`.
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
    struct Hold {
        // Requests waiting now: those on their own thread and those with a call in `wakes`.
        int64_t waiting = 0;
        bool released = false;
        std::vector<std::function<void()>> wakes;
    };

    // Marks `hold` released and moves its calls to `wakes`; the threads waiting on their own
    // count themselves out as they wake.
    static void releaseLocked(Hold& hold, std::vector<std::function<void()>>& wakes)
    {
        hold.released = true;
        hold.waiting -= static_cast<int64_t>(hold.wakes.size());
        for (auto& wake : hold.wakes)
            wakes.push_back(std::move(wake));
        hold.wakes.clear();
    }

    // Wakes the threads waiting here, then makes the calls, outside the lock: a call may take
    // locks of its own.
    void notify(std::vector<std::function<void()>>& wakes)
    {
        wake_.notify_all();
        for (auto& wake : wakes)
            wake();
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::map<uint64_t, std::function<void()>> wakes_;
    uint64_t nextWakeId_ = 1;
    std::vector<FaultT> faults_;
    // Every held fault added, released or not (a few per test; kept so that a late release or a
    // request still waiting finds its entry).
    std::map<int64_t, Hold> holds_;
    int64_t nextId_ = 1;
};

} // namespace backend
