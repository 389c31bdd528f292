#pragma once

// What the monitoring endpoint received: one record per login report and online report, with the
// frame's header fields and TLVs as the endpoint read them. Kept in memory (the reports are
// diagnostics, not business data), bounded: the oldest go once `kCapacity` is reached.
// Thread-safe; `waitFor` lets a test block, with a time-out, until a report it expects is in.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct MonitoringRecord {
    enum class Kind { LoginReport, OnlineReport };

    uint64_t seq = 0;
    int64_t atMs = 0;
    Kind kind = Kind::LoginReport;
    // The frame header's command pair: the reported request's for a login report, (0, 2) for an
    // online report.
    int16_t mainCmd = 0;
    int16_t subCmd = 0;
    int32_t frameSeq = 0;
    std::vector<int16_t> tlvTypes;
    // True when the TLVs are those of the report's kind, in order.
    bool pushOrderMatches = false;
    int32_t elapsedMs = 0; // TLV 0x13
    int replyCode = 0; // TLV 0x13
    int reportType = 0; // TLV 0x14
    std::string account; // TLV 0x18
    std::string pin; // TLV 0x10
    std::string guid; // TLV 0x04
    int64_t osVersion = 0; // TLV 0x04, packed
    nlohmann::json client = nlohmann::json::object(); // TLV 0x08

    static const char* kindName(Kind kind);
    nlohmann::json toJson() const;
};

class MonitoringRecords {
public:
    static constexpr size_t kCapacity = 2000;

    MonitoringRecords() = default;
    MonitoringRecords(const MonitoringRecords&) = delete;
    MonitoringRecords& operator=(const MonitoringRecords&) = delete;

    uint64_t add(MonitoringRecord record, int64_t nowMs);
    // Records with a sequence number above `afterSeq`, optionally of one kind only.
    std::vector<MonitoringRecord> since(uint64_t afterSeq,
        std::optional<MonitoringRecord::Kind> kind = std::nullopt) const;
    void clear();

    // Blocks until a record satisfies the predicate or the time-out passes; answers the record.
    std::optional<MonitoringRecord> waitFor(const std::function<bool(const MonitoringRecord&)>& match,
        std::chrono::milliseconds timeout) const;
    // Blocks until at least `count` records (of one kind, when given) are kept, or the time-out
    // passes; answers whether they are.
    bool waitForCount(size_t count, std::optional<MonitoringRecord::Kind> kind,
        std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<MonitoringRecord> records_;
    uint64_t nextSeq_ = 1;
};

} // namespace backend
