#pragma once

// The stream of screens the page watches (server-sent events): the main loop publishes each
// screen it describes, the feed keeps it only when it differs from the last one, and every
// watching connection, on its own server thread, waits for a version newer than the one it sent.
//
// Thread-safe. Closing wakes every waiting watcher for good, so the server can stop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class ScreenFeed {
public:
    struct Frame {
        std::uint64_t version = 0;
        std::string json;
    };

    // Answers whether the screen differed from the last one (and so went out as a new version).
    bool publish(std::string json);
    Frame latest() const;
    // The latest frame once its version is above `version`; null when `timeout` passes first or
    // the feed closes.
    std::optional<Frame> waitForNewer(std::uint64_t version, std::chrono::milliseconds timeout) const;
    void close();
    bool isClosed() const;

    // Watchers: the main loop describes the screen on its own only while someone watches.
    void addWatcher();
    void removeWatcher();
    int watchers() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Frame latest_;
    bool closed_ = false;
    int watchers_ = 0;
};

} // namespace sim
