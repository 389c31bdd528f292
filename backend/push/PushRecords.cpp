/*
 * Keeps four bounded lists of JSON records under one mutex. add and acknowledge notify a condition
 * variable, so waitFor rechecks its predicate over the chosen list on each wake and returns once a
 * record matches or the time-out passes.
 */
#include "backend/push/PushRecords.h"

namespace backend {

std::deque<nlohmann::json>& PushRecords::listOf(Kind kind)
{
    switch (kind) {
    case Kind::Received:
        return received_;
    case Kind::Sent:
        return sent_;
    case Kind::Ack:
        return acks_;
    case Kind::Event:
        // Event shares the fallback after the switch, which also catches any value outside the
        // enum.
        break;
    }
    return events_;
}

const std::deque<nlohmann::json>& PushRecords::listOf(Kind kind) const
{
    return const_cast<PushRecords*>(this)->listOf(kind);
}

void PushRecords::add(Kind kind, nlohmann::json record)
{
    {
        std::lock_guard lock(mutex_);
        auto& list = listOf(kind);
        list.push_back(std::move(record));
        // The oldest records go first: with kCapacity 2000, the 2001st add drops the first record.
        while (list.size() > kCapacity)
            list.pop_front();
    }
    changed_.notify_all();
}

nlohmann::json PushRecords::list(Kind kind) const
{
    std::lock_guard lock(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : listOf(kind))
        out.push_back(r);
    return out;
}

void PushRecords::clear()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    sent_.clear();
    acks_.clear();
    events_.clear();
}

bool PushRecords::acknowledge(const std::string& uuid, int64_t atMs)
{
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        // Every sent record with this uuid is marked, not only the first.
        for (auto& message : sent_)
            if (message.value("uuid", "") == uuid) {
                message["acknowledgedAtMs"] = atMs;
                found = true;
            }
    }
    changed_.notify_all();
    return found;
}

bool PushRecords::waitFor(Kind kind, const std::function<bool(const nlohmann::json&)>& match,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        for (const auto& r : listOf(kind))
            if (match(r))
                return true;
        return false;
    });
}

} // namespace backend
