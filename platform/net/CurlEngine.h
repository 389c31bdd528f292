#pragma once

// The thread that runs every transfer of the process: one libcurl multi handle, driven by its own
// thread for the life of the process, so connections to the loopback services are kept and
// reused across tasks and sessions. `start` and `abort` may be called from any thread and wake
// the engine at once; an aborted transfer leaves the multi handle on the next turn, even in the
// middle of a reply.
//
// Easy handles are reset and kept for the next transfer rather than made and freed for each:
// connections live in the multi handle either way, and a kept handle spares every request the
// making of a handle and its buffers on the engine thread.
//
// Every transfer started finishes exactly once through its observer: with curl's outcome, or, when
// aborted, with a cancellation that its mailbox ignores because whoever aborted it has already
// decided the task's outcome.

#include <memory>
#include <mutex>
#include <thread>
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
    CurlEngine();
    void run();
    void addStarting(std::vector<std::shared_ptr<CurlTransfer>>& starting);
    void removeAborted(std::vector<std::shared_ptr<CurlTransfer>>& aborting);
    void collectFinished();
    CURL* takeHandle();
    void recycleHandle(CURL* easy);

    std::mutex mutex_;
    std::vector<std::shared_ptr<CurlTransfer>> starting_;
    std::vector<std::shared_ptr<CurlTransfer>> aborting_;

    // Engine thread only.
    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<CurlTransfer>> running_;
    std::vector<CURL*> idleHandles_;
};

} // namespace platform::detail
