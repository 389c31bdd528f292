#pragma once

// Stable numeric ids for objects the simulator shows (views, images), for as long as each object
// lives: an object keeps its id while it lives, an id is never given twice, and the map holds
// every object weakly, so naming one in the control API never keeps it alive. An address reused
// by a later object gets a fresh id, since the entry's weak reference has expired by then.
//
// Main thread only (the ids are handed out while the screen is described there).

#include <cstdint>
#include <map>
#include <memory>

namespace sim {

template <class T>
class WeakIdMap {
public:
    using Id = std::uint64_t;

    Id idFor(const std::shared_ptr<T>& object)
    {
        if (!object)
            return 0;
        auto found = byAddress_.find(object.get());
        if (found != byAddress_.end()) {
            if (auto held = found->second.object.lock(); held == object)
                return found->second.id;
            byId_.erase(found->second.id);
            byAddress_.erase(found);
        }
        const Id id = nextId_++;
        byAddress_.emplace(object.get(), Entry { object, id });
        byId_.emplace(id, object);
        if (++additionsSincePrune_ >= pruneInterval)
            prune();
        return id;
    }

    // The living object with that id, or null.
    std::shared_ptr<T> objectFor(Id id) const
    {
        auto found = byId_.find(id);
        return found == byId_.end() ? nullptr : found->second.lock();
    }

    std::size_t size() const { return byId_.size(); }

    // Forgets the entries of objects that have gone.
    void prune()
    {
        additionsSincePrune_ = 0;
        for (auto it = byAddress_.begin(); it != byAddress_.end();) {
            if (it->second.object.expired()) {
                byId_.erase(it->second.id);
                it = byAddress_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    static constexpr int pruneInterval = 512;

    struct Entry {
        std::weak_ptr<T> object;
        Id id = 0;
    };

    std::map<const T*, Entry> byAddress_;
    std::map<Id, std::weak_ptr<T>> byId_;
    Id nextId_ = 1;
    int additionsSincePrune_ = 0;
};

} // namespace sim
