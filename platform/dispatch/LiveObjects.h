#pragma once

// The live objects of one kind that hold work or resources for processes (timers, queues, URL
// tasks), so that a process's end listener can reach them: each is registered under the process
// it belongs to, or under none when it may hold work of any process (a queue shared by all). The
// registry holds them weakly; an object removes itself in its destructor. Thread-safe.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Process;

namespace detail {

template <class T>
class LiveObjects {
public:
    void add(const std::shared_ptr<T>& object, const Process* owner)
    {
        std::lock_guard lock(mutex_);
        objects_[object.get()] = { owner, object };
    }

    void remove(const T* object)
    {
        std::lock_guard lock(mutex_);
        objects_.erase(object);
    }

    // The live objects registered under `process`, and those registered under none.
    std::vector<std::shared_ptr<T>> liveFor(const Process& process) const
    {
        std::vector<std::shared_ptr<T>> live;
        std::lock_guard lock(mutex_);
        for (const auto& [address, entry] : objects_) {
            if (entry.first && entry.first != &process)
                continue;
            if (auto object = entry.second.lock())
                live.push_back(std::move(object));
        }
        return live;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const T*, std::pair<const Process*, std::weak_ptr<T>>> objects_;
};

} // namespace detail

} // namespace platform
