#pragma once

// The record of every request the services received, for the control port and the tests: method,
// path, headers, the raw body and what the service decoded from it, the status and body answered.
// Bounded: each entry keeps at most `kMaxStoredBody` of the raw body and of the answer, and what
// was decoded from it only while its JSON text stays under `kMaxStoredDecoded` (a larger one is
// kept as its size and an excerpt); the oldest entries go once `kCapacity` entries or the byte
// budget (`kMaxTotalBytes` unless the owner gives a smaller one) of them are kept. The budget is
// of memory held, not of text: a decoded form of many small values costs far more than its text. Thread-safe;
// `waitFor` lets a test block (with a time-out) until a request it expects has arrived.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace backend {

struct RequestLogEntry {
    uint64_t seq = 0;
    int64_t atMs = 0;
    std::string service;
    std::string method;
    std::string path;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string rawBody;
    nlohmann::json decoded = nlohmann::json::object();
    int status = 0;
    std::string responseBody;
    std::string note;

    std::string header(const std::string& name) const;
    nlohmann::json toJson() const;
};

class RequestLog {
public:
    static constexpr size_t kCapacity = 4000;
    static constexpr size_t kMaxStoredBody = 256 * 1024;
    static constexpr size_t kMaxStoredDecoded = 64 * 1024;
    static constexpr size_t kMaxTotalBytes = 64 * 1024 * 1024;

    explicit RequestLog(size_t maxTotalBytes = kMaxTotalBytes)
        : maxTotalBytes_(maxTotalBytes)
    {
    }
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    uint64_t add(RequestLogEntry entry);
    // Entries with a sequence number above `afterSeq`, optionally only those of one path, oldest
    // first, at most `limit` of them.
    std::vector<RequestLogEntry> since(uint64_t afterSeq, const std::string& path = {},
        size_t limit = std::numeric_limits<size_t>::max()) const;
    uint64_t lastSeq() const;
    void clear();

    // Blocks until an entry satisfies the predicate or the time-out passes; answers the entry.
    std::optional<RequestLogEntry> waitFor(const std::function<bool(const RequestLogEntry&)>& match,
        std::chrono::milliseconds timeout) const;

private:
    const size_t maxTotalBytes_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Each entry with the bytes it is counted as.
    std::deque<std::pair<RequestLogEntry, size_t>> entries_;
    size_t totalBytes_ = 0;
    uint64_t nextSeq_ = 1;
};

} // namespace backend
