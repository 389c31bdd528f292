#pragma once

// What happened on the push channel, for the control port and the tests: lines received from
// clients (and what became of them), message lines sent, acknowledgements received over HTTP,
// and connection events. Bounded; thread-safe; `waitFor` blocks (with a time-out) until a
// record matches.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace backend {

class PushRecords {
public:
    enum class Kind { Received, Sent, Ack, Event };
    static constexpr size_t kCapacity = 2000;

    void add(Kind kind, nlohmann::json record);
    nlohmann::json list(Kind kind) const;
    void clear();
    // Marks the sent message with this uuid acknowledged; false when no message has it.
    bool acknowledge(const std::string& uuid, int64_t atMs);
    bool waitFor(Kind kind, const std::function<bool(const nlohmann::json&)>& match,
        std::chrono::milliseconds timeout) const;

private:
    std::deque<nlohmann::json>& listOf(Kind kind);
    const std::deque<nlohmann::json>& listOf(Kind kind) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<nlohmann::json> received_, sent_, acks_, events_;
};

} // namespace backend
