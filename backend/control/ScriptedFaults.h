#pragma once

// The list behind each kind of scripted fault (the HTTP services' and the account service's):
// faults added through the control port get an id, are listed, removed or cleared, and are taken
// by the request they match, each hit counted so that a fault with a count leaves the list when it
// is used up (a count of -1 stays until removed). Faults that delay an answer wait here, and
// `interrupt` ends every such wait at shutdown. A held fault keeps each request it takes waiting
// in `takeFirst` until the fault is released (or removed, cleared, or the server shuts down): a
// test holds a request in flight for as long as it needs, whatever the machine's speed. Once
// released, a fault holds nothing more. Thread-safe: request handlers run on the hosts' worker
// threads while the control port changes the list.

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
        bool removed = false;
        {
            std::lock_guard lock(mutex_);
            removed = std::erase_if(faults_, [id](const FaultT& fault) { return fault.id == id; }) > 0;
            if (auto hold = holds_.find(id); hold != holds_.end()) {
                hold->second.released = true;
                removed = true;
            }
        }
        wake_.notify_all();
        return removed;
    }

    void clear()
    {
        {
            std::lock_guard lock(mutex_);
            faults_.clear();
            for (auto& [id, hold] : holds_)
                hold.released = true;
        }
        wake_.notify_all();
    }

    // Lets go the requests a held fault keeps waiting, and any it takes later. The number of
    // requests that were waiting; nothing when no held fault has this id (a fault used up by its
    // count is still known here).
    std::optional<int64_t> release(int64_t id)
    {
        int64_t waiting = 0;
        {
            std::lock_guard lock(mutex_);
            const auto hold = holds_.find(id);
            if (hold == holds_.end())
                return std::nullopt;
            hold->second.released = true;
            waiting = hold->second.waiting;
        }
        wake_.notify_all();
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

    void interrupt()
    {
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }

protected:
    // The first fault that `matches` accepts, counting the hit.
    // A held fault's request waits here until it is released.
    template <class Match>
    std::optional<FaultT> takeFirst(const Match& matches)
    {
        std::unique_lock lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (!matches(*it))
                continue;
            FaultT hit = *it;
            if (it->remaining > 0 && --it->remaining == 0)
                faults_.erase(it);
            if (hit.hold) {
                // Entries of `holds_` are never erased, so the reference stays valid while waiting.
                Hold& hold = holds_[hit.id];
                ++hold.waiting;
                wake_.wait(lock, [this, &hold] { return hold.released || interrupted_; });
                --hold.waiting;
            }
            return hit;
        }
        return std::nullopt;
    }

private:
    struct Hold {
        int64_t waiting = 0;
        bool released = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::vector<FaultT> faults_;
    // Every held fault added, released or not (a few per test; kept so that a late release or a
    // request still waiting finds its entry).
    std::map<int64_t, Hold> holds_;
    int64_t nextId_ = 1;
};

} // namespace backend
