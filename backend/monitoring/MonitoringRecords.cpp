/*
 * Holds received reports in a bounded deque behind one mutex, with a condition variable that add
 * signals after every insertion. add numbers records from 1 upward and drops the oldest past
 * kCapacity. since copies out the records newer than a given sequence. waitFor and waitForCount
 * block a caller until the kept records meet a condition or a time-out passes. clear leaves
 * nextSeq_ alone, so sequence numbers keep growing and a reader's last seen number stays
 * meaningful.
 */
#include "backend/monitoring/MonitoringRecords.h"

namespace backend {

const char* MonitoringRecord::kindName(Kind kind) { return kind == Kind::LoginReport ? "login" : "online"; }

// tlvTypes becomes a JSON array of numbers; client is nested as the object recordOf built.
nlohmann::json MonitoringRecord::toJson() const
{
    nlohmann::json types = nlohmann::json::array();
    for (int16_t type : tlvTypes)
        types.push_back(type);
    return { { "seq", seq }, { "atMs", atMs }, { "kind", kindName(kind) }, { "mainCmd", mainCmd }, { "subCmd", subCmd },
        { "frameSeq", frameSeq }, { "tlvTypes", types }, { "pushOrderMatches", pushOrderMatches },
        { "elapsedMs", elapsedMs }, { "replyCode", replyCode }, { "reportType", reportType }, { "account", account },
        { "pin", pin }, { "guid", guid }, { "osVersion", osVersion }, { "client", client } };
}

// The lock is released before notify_all so woken waiters can take it at once. The 2001st record
// pushes out the first, so the deque never holds more than kCapacity.
uint64_t MonitoringRecords::add(MonitoringRecord record, int64_t nowMs)
{
    uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        record.seq = seq = nextSeq_++;
        record.atMs = nowMs;
        records_.push_back(std::move(record));
        while (records_.size() > kCapacity)
            records_.pop_front();
    }
    changed_.notify_all();
    return seq;
}

std::vector<MonitoringRecord> MonitoringRecords::since(uint64_t afterSeq,
    std::optional<MonitoringRecord::Kind> kind) const
{
    std::lock_guard lock(mutex_);
    std::vector<MonitoringRecord> out;
    for (const auto& record : records_)
        if (record.seq > afterSeq && (!kind || record.kind == *kind))
            out.push_back(record);
    return out;
}

void MonitoringRecords::clear()
{
    std::lock_guard lock(mutex_);
    // clear does not notify, so waiters go on waiting until the next add or their time-out.
    records_.clear();
}

std::optional<MonitoringRecord> MonitoringRecords::waitFor(const std::function<bool(const MonitoringRecord&)>& match,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    std::optional<MonitoringRecord> found;
    // The predicate is tried under the lock before any wait, so a record already kept returns at
    // once. The first match in deque order is the oldest. On time-out found stays empty.
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& record : records_) {
            if (match(record)) {
                found = record;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool MonitoringRecords::waitForCount(size_t count, std::optional<MonitoringRecord::Kind> kind,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Only records still kept are counted, so records dropped by the capacity limit or by clear no
    // longer count. At time-out the predicate's last result is returned.
    return changed_.wait_for(lock, timeout, [&] {
        size_t kept = 0;
        for (const auto& record : records_)
            if (!kind || record.kind == *kind)
                ++kept;
        return kept >= count;
    });
}

} // namespace backend
