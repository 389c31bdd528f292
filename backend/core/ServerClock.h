#pragma once

// The business clock of the back-end: the time every reply, ticket and seeded record is measured
// against. It runs with the system clock unless the control port moves it (tests expire tickets
// and simulate other dates this way, without waiting). Time-outs of connections use the steady
// clock instead and are not affected. Thread-safe.

#include <cstdint>
#include <mutex>

namespace backend {

class ServerClock {
public:
    ServerClock() = default;
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    // Milliseconds since 1970.
    int64_t nowMs() const;

    // From now on the clock reads `nowMs` and runs on from there, or stands still when frozen.
    enum class Frozen { No, Yes };
    void set(int64_t nowMs, Frozen frozen);
    // Moves the clock by `deltaMs` (negative goes back).
    void advance(int64_t deltaMs);
    // Back to the system clock.
    void reset();
    bool isFrozen() const;
    int64_t offsetMs() const;

private:
    static int64_t systemNowMs();

    mutable std::mutex mutex_;
    int64_t offsetMs_ = 0;
    bool frozen_ = false;
    int64_t frozenAtMs_ = 0;
};

} // namespace backend
