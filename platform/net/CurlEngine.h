#pragma once

// Every transfer of the process runs on one libcurl multi handle, so connections to the loopback
// services are kept and reused across tasks and sessions. The multi handle is driven through
// curl's socket interface under one lock:
//  - `start` opens the transfer and drives it on the calling thread, so a request goes on the
//    wire when its task resumes, without waiting for another thread to wake up;
//  - the engine's own thread waits on the transfers' sockets and curl's timer and reads replies;
//  - `abort` takes a transfer off the multi handle at once, even in the middle of a reply.
// `start` and `abort` may be called from any thread. No code of the application runs under the
// lock: deliveries of a turn are handed to their queues once it is released, and transfers are
// let go after that.
//
// Easy handles are reset and kept for the next transfer rather than made and freed for each:
// connections live in the multi handle either way, and a kept handle spares every request the
// making of a handle and its buffers.
//
// Every transfer started finishes exactly once through its observer: with curl's outcome, or, when
// aborted, with a cancellation that its mailbox ignores because whoever aborted it has already
// decided the task's outcome.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "platform/net/Forward.h"

namespace platform::detail {

class CurlEngine {
public:
    static CurlEngine& shared();

    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    void start(std::shared_ptr<CurlTransfer> transfer);
    void abort(const std::shared_ptr<CurlTransfer>& transfer);

private:
    using Transfers = std::vector<std::shared_ptr<CurlTransfer>>;

    CurlEngine();
    void run();
    // With `mutex_` held: curl's work of one turn, and the transfers it finished into `done`.
    void driveLocked(curl_socket_t socket, int events, Transfers& done);
    void collectFinishedLocked(Transfers& done);
    // Milliseconds until curl wants its timer run (0: now; -1: it has none).
    long timerLocked();
    // Whether curl's timer now falls before the engine thread means to wake.
    bool timerNeedsEngineLocked();
    void wakeEngine();
    CURL* takeHandleLocked();
    void recycleHandleLocked(CURL* easy);

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* engine, void* socketData);

    int epoll_ = -1;
    int wakeEvent_ = -1;

    std::mutex mutex_;
    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<CurlTransfer>> running_;
    std::vector<CURL*> idleHandles_;
    // Steady-clock milliseconds: when the engine thread's current wait ends (0 while it is awake
    // and about to look at curl's timer again).
    std::int64_t engineWakesAt_ = 0;
};

} // namespace platform::detail
