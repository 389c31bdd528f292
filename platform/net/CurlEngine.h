#pragma once

// Every transfer of the process runs on one libcurl multi handle, so connections to the loopback
// services are kept and reused across tasks and sessions. The multi handle is driven through
// curl's socket interface under one lock:
//  - `start` opens the transfer and drives it on the calling thread, so a request goes on the
//    wire when its task resumes, without waiting for another thread to wake up;
//  - the engine's own thread waits on the transfers' sockets and curl's timer and reads replies;
//  - `perform` is `start` for a caller that waits for the transfer anyway (a synchronous load):
//    the calling thread watches the transfer's own sockets and reads the reply itself, so the
//    reply reaches the waiting thread without a hand-over from the engine's thread; the
//    engine's thread still keeps curl's timers, and wakes the caller when one of them changes
//    or ends its transfer;
//  - `abort` takes a transfer off the multi handle at once, even in the middle of a reply.
// A transfer whose reply is delivered on the main queue is read by the main thread itself, from
// the main run loop (`readOnMainLoop`): its sockets are watched through the loop's own wait, so
// the reply reaches the main queue without a hand-over from another thread.
// The engine has two threads waiting on the other sockets, and a reply wakes one of them: the
// sockets are watched one-shot and armed again once the woken thread has driven them, since a
// level-triggered set would wake both for the same bytes and set the second against the first
// for the lock.
// A thread that has read a reply due on a worker queue may run that delivery itself while the
// other keeps waiting (`mayDeliverHere`): the reply then reaches the application's queue without
// waking a worker only for it. One thread always stays waiting, so the application's blocks never
// hold up the replies of other transfers.
// `start`, `perform` and `abort` may be called from any thread. No code of the application runs under the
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

#include <array>
#include <atomic>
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
    // Returns once the transfer has finished, aborted included.
    void perform(std::shared_ptr<CurlTransfer> transfer);
    void abort(const std::shared_ptr<CurlTransfer>& transfer);
    // Whether the calling thread is one of the engine's while another of them waits on the
    // sockets, so that it may run a delivery itself. Claims that right until `deliveredHere`.
    bool mayDeliverHere();
    void deliveredHere();

private:
    using Transfers = std::vector<std::shared_ptr<CurlTransfer>>;

    CurlEngine();
    ~CurlEngine();
    void run(int index);
    // With `mutex_` held: puts the transfer on the multi handle and sends what curl can send now.
    // False when it could not be added (it has then finished already).
    bool addLocked(std::shared_ptr<CurlTransfer> transfer, Transfers& done);
    // With `mutex_` held: reports the outcome and lets a thread waiting on the transfer go.
    void finishLocked(CurlTransfer& transfer, CURLcode result);
    // A set of watched sockets, the engine threads' or the main loop's, with the events each is
    // watched for.
    struct Watch {
        int epoll = -1;
        // A socket's readiness reaches one waiting thread, then waits for `rearmLocked`.
        bool oneShot = false;
        std::unordered_map<curl_socket_t, std::uint32_t> sockets;
    };
    static void watchLocked(Watch& watch, curl_socket_t socket, int what);
    static void unwatchLocked(Watch& watch, curl_socket_t socket);
    // A one-shot socket that is still watched: its events are reported again.
    static void rearmLocked(Watch& watch, curl_socket_t socket);
    // Main thread: drives the main loop's sockets that are ready, then waits for the next.
    void readOnMainLoop();
    void listenOnMainLoopLocked();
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

    static constexpr int kThreads = 2;

    // Engine threads not running a delivery.
    std::atomic<int> readers_ { kThreads };

    int wakeEvent_ = -1;

    std::mutex mutex_;
    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<CurlTransfer>> running_;
    std::vector<CURL*> idleHandles_;
    // Sockets in the engine threads' epoll set (those of transfers nobody waits on themselves) and
    // in the main loop's.
    Watch engineWatch_;
    Watch mainWatch_;
    bool listeningOnMainLoop_ = false;
    struct MainLoopListener;
    std::unique_ptr<MainLoopListener> mainListener_;
    // For each engine thread, steady-clock milliseconds: when its current wait ends (0 while it is
    // awake and about to look at curl's timer again, the largest value while it runs a delivery).
    std::array<std::int64_t, kThreads> wakesAt_ {};
};

} // namespace platform::detail
