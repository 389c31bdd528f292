#pragma once

// Per-key records that a service keeps in memory for whoever calls it (a number, a device, an
// account text, a token), bounded so that callers who make up keys cannot grow it without end:
// at most `capacity` records, the least recently written dropped first, and a record not written
// for `lifetimeMs` is gone. Times are the caller's clock. Not thread-safe: the owner's lock
// guards it.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

namespace backend {

template <typename Key, typename Value>
class BoundedRecords {
public:
    BoundedRecords(size_t capacity, int64_t lifetimeMs)
        : capacity_(capacity)
        , lifetimeMs_(lifetimeMs)
    {
    }

    // The record of `key`, made empty when there is none, and written at `nowMs`.
    Value& touch(const Key& key, int64_t nowMs)
    {
        expire(nowMs);
        auto found = records_.find(key);
        if (found != records_.end()) {
            order_.erase(found->second.order);
            found->second.order = order_.insert(order_.end(), key);
            found->second.writtenAtMs = nowMs;
            return found->second.value;
        }
        while (!order_.empty() && records_.size() >= capacity_)
            eraseOldest();
        auto made = records_.emplace(key, Entry { Value {}, nowMs, order_.insert(order_.end(), key) });
        return made.first->second.value;
    }

    // The live record of `key`; null when there is none or it outlived its lifetime.
    Value* find(const Key& key, int64_t nowMs)
    {
        auto found = records_.find(key);
        if (found == records_.end() || isExpired(found->second, nowMs))
            return nullptr;
        return &found->second.value;
    }
    const Value* find(const Key& key, int64_t nowMs) const
    {
        auto found = records_.find(key);
        if (found == records_.end() || isExpired(found->second, nowMs))
            return nullptr;
        return &found->second.value;
    }

    void erase(const Key& key)
    {
        auto found = records_.find(key);
        if (found == records_.end())
            return;
        order_.erase(found->second.order);
        records_.erase(found);
    }

    // Drops the records of which `drop(key, value)` holds.
    template <typename Predicate>
    void eraseIf(Predicate drop)
    {
        for (auto it = records_.begin(); it != records_.end();) {
            if (drop(it->first, it->second.value)) {
                order_.erase(it->second.order);
                it = records_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Calls `visit(key, value)` for every live record, in key order.
    template <typename Visitor>
    void forEach(int64_t nowMs, Visitor visit) const
    {
        for (const auto& [key, entry] : records_)
            if (!isExpired(entry, nowMs))
                visit(key, entry.value);
    }

    void expire(int64_t nowMs)
    {
        while (!order_.empty() && isExpired(records_.find(order_.front())->second, nowMs))
            eraseOldest();
    }

    size_t size() const { return records_.size(); }
    void clear()
    {
        records_.clear();
        order_.clear();
    }

private:
    struct Entry {
        Value value;
        int64_t writtenAtMs = 0;
        typename std::list<Key>::iterator order;
    };

    // A record written more than a lifetime ahead of `nowMs` (a clock set back) is as good as gone.
    bool isExpired(const Entry& entry, int64_t nowMs) const
    {
        return nowMs - entry.writtenAtMs > lifetimeMs_ || entry.writtenAtMs - nowMs > lifetimeMs_;
    }

    void eraseOldest()
    {
        records_.erase(order_.front());
        order_.pop_front();
    }

    size_t capacity_;
    int64_t lifetimeMs_;
    std::map<Key, Entry> records_;
    // Keys from the least to the most recently written.
    std::list<Key> order_;
};

} // namespace backend
