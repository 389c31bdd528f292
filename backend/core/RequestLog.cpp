/*
 * Keeps a bounded, thread-safe record of requests. add trims each entry's bodies and decoded JSON,
 * estimates its memory with footprint, then appends it under the mutex and drops the oldest
 * entries until both the count limit and the byte limit hold. since and waitFor read the deque
 * under the same mutex. add wakes waiters through the condition variable after it releases the
 * lock.
 */
#include "backend/core/RequestLog.h"

#include "backend/core/FormDecoding.h"

#include <strings.h>

namespace backend {

namespace {

// What a decoded value costs in memory, near enough to budget by: each value is a json node, each
// object member a tree node with its key, each string its heap buffer. Counting only the JSON's
// text let a log of many small decoded forms hold several times its budget.
size_t footprint(const nlohmann::json& value)
{
    constexpr size_t treeNode = 48;
    size_t bytes = sizeof(nlohmann::json);
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        for (const auto& [key, member] : value.items())
            bytes += treeNode + sizeof(std::string) + key.capacity() + footprint(member);
        break;
    case nlohmann::json::value_t::array:
        for (const auto& member : value)
            bytes += footprint(member);
        break;
    case nlohmann::json::value_t::string:
        bytes += sizeof(std::string) + value.get_ref<const std::string&>().capacity();
        break;
    default:
        break;
    }
    return bytes;
}

size_t footprint(const RequestLogEntry& entry)
{
    constexpr size_t headerPair = sizeof(std::pair<std::string, std::string>);
    size_t bytes = sizeof(RequestLogEntry) + 64 /* deque slot and allocator headers */ + entry.service.capacity()
        + entry.method.capacity() + entry.path.capacity() + entry.target.capacity() + entry.rawBody.capacity()
        + entry.responseBody.capacity() + entry.note.capacity() + footprint(entry.decoded);
    for (const auto& [key, value] : entry.headers)
        bytes += headerPair + key.capacity() + value.capacity();
    return bytes;
}

} // namespace

std::string RequestLogEntry::header(const std::string& name) const
{
    // Case-insensitive, and the first match wins; an absent header and an empty one both give the
    // empty string.
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

nlohmann::json RequestLogEntry::toJson() const
{
    nlohmann::json headerList = nlohmann::json::array();
    for (const auto& [key, value] : headers)
        headerList.push_back({ FormDecoding::sanitizeUtf8(key), FormDecoding::sanitizeUtf8(value) });
    return {
        { "seq", seq },
        { "atMs", atMs },
        { "service", service },
        { "method", method },
        { "path", FormDecoding::sanitizeUtf8(path) },
        { "target", FormDecoding::sanitizeUtf8(target) },
        { "headers", headerList },
        { "rawBody", FormDecoding::sanitizeUtf8(rawBody) },
        { "rawBodyBase64", FormDecoding::base64Encode(rawBody) },
        { "decoded", decoded },
        { "status", status },
        { "responseBody", FormDecoding::sanitizeUtf8(responseBody) },
        { "note", note },
    };
}

uint64_t RequestLog::add(RequestLogEntry entry)
{
    if (entry.rawBody.size() > kMaxStoredBody)
        entry.rawBody.resize(kMaxStoredBody);
    if (entry.responseBody.size() > kMaxStoredBody)
        entry.responseBody.resize(kMaxStoredBody);
    // Measured as dumped text with bad UTF-8 replaced, so an oversized decoded value is found
    // without throwing.
    const std::string decodedText = entry.decoded.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (decodedText.size() > kMaxStoredDecoded)
        entry.decoded = { { "truncated", true }, { "bytes", decodedText.size() },
            { "excerpt", FormDecoding::sanitizeUtf8(decodedText.substr(0, 4096)) } };
    // Shrinking makes the capacity, which footprint counts, match the length kept after
    // truncation.
    entry.rawBody.shrink_to_fit();
    entry.responseBody.shrink_to_fit();
    // Measured before locking, so the lock is held only for the append and the eviction.
    const size_t bytes = footprint(entry);
    uint64_t seq;
    {
        std::lock_guard lock(mutex_);
        seq = nextSeq_++;
        entry.seq = seq;
        entries_.emplace_back(std::move(entry), bytes);
        totalBytes_ += bytes;
        // At least one entry stays even when it alone exceeds the byte budget.
        while (entries_.size() > kCapacity || (totalBytes_ > maxTotalBytes_ && entries_.size() > 1)) {
            totalBytes_ -= entries_.front().second;
            entries_.pop_front();
        }
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    changed_.notify_all();
    return seq;
}

std::vector<RequestLogEntry> RequestLog::since(uint64_t afterSeq, const std::string& path, size_t limit) const
{
    std::lock_guard lock(mutex_);
    std::vector<RequestLogEntry> out;
    for (const auto& [e, bytes] : entries_) {
        // Stops once full, and entries are kept in sequence order, so the result holds the oldest
        // matches.
        if (out.size() >= limit)
            break;
        if (e.seq > afterSeq && (path.empty() || e.path == path))
            out.push_back(e);
    }
    return out;
}

uint64_t RequestLog::lastSeq() const
{
    std::lock_guard lock(mutex_);
    // Zero when nothing has been added yet.
    return nextSeq_ - 1;
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    // nextSeq_ is kept, so entries added later still get numbers above any handed out before.
    entries_.clear();
    totalBytes_ = 0;
}

std::optional<RequestLogEntry> RequestLog::waitFor(const std::function<bool(const RequestLogEntry&)>& match,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    std::optional<RequestLogEntry> found;
    // The predicate is tested before any waiting, so an entry already logged matches at once.
    // match runs with the lock held, the oldest matching entry is answered, and nothing is
    // answered on time-out.
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& [e, bytes] : entries_)
            if (match(e)) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}

} // namespace backend
