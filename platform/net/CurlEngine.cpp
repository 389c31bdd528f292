#include "platform/net/CurlEngine.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/URLTaskDelivery.h"

#include "platform/dispatch/BlockingWait.h"
#include "platform/dispatch/RunLoop.h"

#include <asio.hpp>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

namespace platform::detail {

namespace {

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest the engine thread sleeps without looking at curl's timer again.
constexpr int kLongestWaitMs = 1000;

// What epoll reported for a socket, as curl's socket action takes it.
int curlEventsForEpoll(std::uint32_t events)
{
    int flags = 0;
    if (events & EPOLLIN)
        flags |= CURL_CSELECT_IN;
    if (events & EPOLLOUT)
        flags |= CURL_CSELECT_OUT;
    if (events & (EPOLLERR | EPOLLHUP))
        flags |= CURL_CSELECT_ERR;
    return flags;
}

// The index of the engine's thread this is, or -1 on any other thread.
thread_local int engineThreadIndex = -1;

} // namespace

CurlEngine& CurlEngine::shared()
{
    // Never destroyed: its thread serves the process until it exits.
    static CurlEngine* engine = new CurlEngine();
    return *engine;
}

CurlEngine::CurlEngine()
{
    engineWatch_.epoll = epoll_create1(EPOLL_CLOEXEC);
    engineWatch_.oneShot = true;
    mainWatch_.epoll = epoll_create1(EPOLL_CLOEXEC);
    wakeEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.fd = wakeEvent_;
    if (engineWatch_.epoll < 0 || mainWatch_.epoll < 0 || wakeEvent_ < 0
        || epoll_ctl(engineWatch_.epoll, EPOLL_CTL_ADD, wakeEvent_, &wake) != 0
        || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || !(multi_ = curl_multi_init())) {
        std::fprintf(stderr, "*** URL loading: libcurl could not start\n");
        std::abort();
    }
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlEngine::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    for (int i = 0; i < kThreads; ++i)
        std::thread([this, i] { run(i); }).detach();
}

// Never called: the engine is never destroyed. Declared for the listener's complete type.
CurlEngine::~CurlEngine() = default;

bool CurlEngine::mayDeliverHere()
{
    if (engineThreadIndex < 0)
        return false;
    // Another engine thread must still be reading: take this one out of the readers only if so.
    int readers = readers_.load();
    while (readers > 1) {
        if (readers_.compare_exchange_weak(readers, readers - 1)) {
            std::lock_guard lock(mutex_);
            wakesAt_[engineThreadIndex] = std::numeric_limits<std::int64_t>::max();
            return true;
        }
    }
    return false;
}

void CurlEngine::deliveredHere()
{
    {
        std::lock_guard lock(mutex_);
        wakesAt_[engineThreadIndex] = 0;
    }
    ++readers_;
}

void CurlEngine::start(std::shared_ptr<CurlTransfer> transfer)
{
    Transfers done;
    bool wake = false;
    {
        URLTaskDelivery::Batch batch;
        std::lock_guard lock(mutex_);
        if (addLocked(std::move(transfer), done))
            wake = timerNeedsEngineLocked();
    }
    if (wake)
        wakeEngine();
}

bool CurlEngine::addLocked(std::shared_ptr<CurlTransfer> transfer, Transfers& done)
{
    if (transfer->isAbortRequested()) {
        finishLocked(*transfer, CURLE_ABORTED_BY_CALLBACK);
        return false;
    }
    CURL* easy = transfer->open(takeHandleLocked());
    if (!easy || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        recycleHandleLocked(transfer->release());
        finishLocked(*transfer, CURLE_FAILED_INIT);
        return false;
    }
    TransferObserver& observer = transfer->observer();
    running_.emplace(easy, std::move(transfer));
    // Adding the handle asked for the timer at once: running it sends the request.
    driveLocked(CURL_SOCKET_TIMEOUT, 0, done);
    observer.trace().mark(LoadTrace::Mark::Sent);
    return true;
}

namespace {

// The calling thread's own event for being woken while it waits on a transfer; closed when the
// thread ends.
class ThreadWakeEvent {
public:
    ThreadWakeEvent()
        : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~ThreadWakeEvent()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    ThreadWakeEvent(const ThreadWakeEvent&) = delete;
    ThreadWakeEvent& operator=(const ThreadWakeEvent&) = delete;

    int fd() const { return fd_; }
    void drain() const
    {
        std::uint64_t ignored;
        while (read(fd_, &ignored, sizeof ignored) > 0) { }
    }

private:
    int fd_;
};

void signalWakeEvent(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

} // namespace

void CurlEngine::perform(std::shared_ptr<CurlTransfer> transfer)
{
    thread_local ThreadWakeEvent wakeEvent;
    if (wakeEvent.fd() < 0) {
        std::fprintf(stderr, "*** URL loading: a waiting thread could not make its wake event\n");
        std::abort();
    }
    // A wake meant for an earlier transfer of this thread must not cut this wait short for nothing.
    wakeEvent.drain();
    // Alive for the whole transfer: the thread blocks in every turn of the loop below.
    BlockingWait blocking;
    CallerWait wait;
    wait.wakeEvent = wakeEvent.fd();
    wait.thread = std::this_thread::get_id();
    {
        Transfers done;
        bool wake = false;
        {
            URLTaskDelivery::Batch batch;
            std::lock_guard lock(mutex_);
            transfer->setCallerWait(&wait);
            if (addLocked(std::move(transfer), done))
                wake = timerNeedsEngineLocked();
        }
        if (wake)
            wakeEngine();
    }
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        {
            std::lock_guard lock(mutex_);
            if (wait.finished)
                return;
            for (const auto& [socket, events] : wait.sockets)
                polled.push_back({ socket, events, 0 });
        }
        polled.push_back({ wait.wakeEvent, POLLIN, 0 });
        // The engine's thread keeps curl's timers and wakes this one when they touch its transfer;
        // the bound only guards against a wake that never comes.
        BlockingWait::assertMayBlock();
        const int count = poll(polled.data(), polled.size(), kLongestWaitMs);
        if (count < 0 && errno != EINTR) {
            std::fprintf(stderr, "*** URL loading: waiting on a transfer's sockets failed\n");
            std::abort();
        }
        if (polled.back().revents)
            wakeEvent.drain();
        polled.pop_back();
        Transfers done;
        bool wake = false;
        {
            URLTaskDelivery::Batch batch;
            std::lock_guard lock(mutex_);
            for (const pollfd& entry : polled) {
                if (!entry.revents || wait.finished)
                    continue;
                int flags = 0;
                if (entry.revents & POLLIN)
                    flags |= CURL_CSELECT_IN;
                if (entry.revents & POLLOUT)
                    flags |= CURL_CSELECT_OUT;
                if (entry.revents & (POLLERR | POLLHUP | POLLNVAL))
                    flags |= CURL_CSELECT_ERR;
                driveLocked(entry.fd, flags, done);
            }
            wake = timerNeedsEngineLocked();
        }
        if (wake)
            wakeEngine();
    }
}

void CurlEngine::abort(const std::shared_ptr<CurlTransfer>& transfer)
{
    transfer->requestAbort();
    // The engine's own reference is let go last, once the lock is released.
    std::shared_ptr<CurlTransfer> released;
    {
        URLTaskDelivery::Batch batch;
        std::lock_guard lock(mutex_);
        CURL* easy = transfer->handle();
        const auto found = easy ? running_.find(easy) : running_.end();
        if (found == running_.end())
            return; // never added (`start` sees the request), or already finished
        curl_multi_remove_handle(multi_, easy);
        released = std::move(found->second);
        running_.erase(found);
        recycleHandleLocked(transfer->release());
        finishLocked(*transfer, CURLE_ABORTED_BY_CALLBACK);
    }
}

void CurlEngine::finishLocked(CurlTransfer& transfer, CURLcode result)
{
    transfer.finish(result);
    CallerWait* wait = transfer.callerWait();
    if (!wait)
        return;
    transfer.setCallerWait(nullptr);
    wait->finished = true;
    wait->sockets.clear();
    if (wait->thread != std::this_thread::get_id())
        signalWakeEvent(wait->wakeEvent);
}

void CurlEngine::run(int index)
{
    engineThreadIndex = index;
    epoll_event events[32];
    for (;;) {
        int waitMs = kLongestWaitMs;
        {
            std::lock_guard lock(mutex_);
            if (const long due = timerLocked(); due >= 0)
                waitMs = static_cast<int>(std::min<long>(due, kLongestWaitMs));
            wakesAt_[index] = steadyMilliseconds() + waitMs;
        }
        const int count = epoll_wait(engineWatch_.epoll, events, 32, waitMs);
        if (count < 0 && errno != EINTR) {
            std::fprintf(stderr, "*** URL loading: waiting on sockets failed\n");
            std::abort();
        }
        // Transfers finished in this turn are let go last, after their deliveries are handed over.
        Transfers done;
        {
            URLTaskDelivery::Batch batch;
            std::lock_guard lock(mutex_);
            wakesAt_[index] = 0;
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == wakeEvent_) {
                    std::uint64_t ignored;
                    while (read(wakeEvent_, &ignored, sizeof ignored) > 0) { }
                    continue;
                }
                driveLocked(fd, curlEventsForEpoll(events[i].events), done);
                rearmLocked(engineWatch_, fd);
            }
            if (timerLocked() == 0)
                driveLocked(CURL_SOCKET_TIMEOUT, 0, done);
        }
    }
}

void CurlEngine::driveLocked(curl_socket_t socket, int events, Transfers& done)
{
    int stillRunning = 0;
    curl_multi_socket_action(multi_, socket, events, &stillRunning);
    collectFinishedLocked(done);
}

void CurlEngine::collectFinishedLocked(Transfers& done)
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message does not survive the removal of its handle.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, easy);
        const auto found = running_.find(easy);
        if (found == running_.end())
            continue;
        std::shared_ptr<CurlTransfer> transfer = std::move(found->second);
        running_.erase(found);
        recycleHandleLocked(transfer->release());
        finishLocked(*transfer, result);
        done.push_back(std::move(transfer));
    }
}

long CurlEngine::timerLocked()
{
    long due = -1;
    curl_multi_timeout(multi_, &due);
    return due;
}

bool CurlEngine::timerNeedsEngineLocked()
{
    const long due = timerLocked();
    if (due < 0)
        return false;
    // Some engine thread looks at the timer in time: one that is awake, or whose wait ends first.
    const std::int64_t dueAt = steadyMilliseconds() + due;
    for (const std::int64_t wakesAt : wakesAt_) {
        if (wakesAt == 0 || wakesAt <= dueAt)
            return false;
    }
    return true;
}

void CurlEngine::wakeEngine()
{
    const std::uint64_t one = 1;
    // A full counter already wakes the engine; nothing else can go wrong with an eventfd.
    [[maybe_unused]] const auto written = write(wakeEvent_, &one, sizeof one);
}

int CurlEngine::onSocket(CURL* easy, curl_socket_t socket, int what, void* engine, void*)
{
    auto* self = static_cast<CurlEngine*>(engine);
    // Called from curl under `mutex_`. A socket is watched by one reader at a time: the thread
    // waiting on its transfer, the main loop, or the engine's threads.
    CurlTransfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    if (CallerWait* wait = transfer ? transfer->callerWait() : nullptr) {
        unwatchLocked(self->engineWatch_, socket);
        unwatchLocked(self->mainWatch_, socket);
        std::erase_if(wait->sockets, [socket](const auto& entry) { return entry.first == socket; });
        if (what != CURL_POLL_REMOVE) {
            short events = 0;
            if (what & CURL_POLL_IN)
                events |= POLLIN;
            if (what & CURL_POLL_OUT)
                events |= POLLOUT;
            wait->sockets.emplace_back(socket, events);
        }
        if (wait->thread != std::this_thread::get_id())
            signalWakeEvent(wait->wakeEvent);
        return 0;
    }
    const bool onMainLoop = transfer && transfer->isReadOnMainLoop();
    Watch& reader = onMainLoop ? self->mainWatch_ : self->engineWatch_;
    unwatchLocked(onMainLoop ? self->engineWatch_ : self->mainWatch_, socket);
    if (what == CURL_POLL_REMOVE) {
        unwatchLocked(reader, socket);
        return 0;
    }
    watchLocked(reader, socket, what);
    if (onMainLoop)
        self->listenOnMainLoopLocked();
    return 0;
}

void CurlEngine::watchLocked(Watch& watch, curl_socket_t socket, int what)
{
    epoll_event interest {};
    interest.data.fd = socket;
    if (what & CURL_POLL_IN)
        interest.events |= EPOLLIN;
    if (what & CURL_POLL_OUT)
        interest.events |= EPOLLOUT;
    if (watch.oneShot)
        interest.events |= EPOLLONESHOT;
    // A thread may be waiting on the set right now: epoll takes the change as it waits.
    const std::uint32_t events = interest.events;
    if (watch.sockets.insert_or_assign(socket, events).second) {
        if (epoll_ctl(watch.epoll, EPOLL_CTL_ADD, socket, &interest) != 0 && errno == EEXIST)
            epoll_ctl(watch.epoll, EPOLL_CTL_MOD, socket, &interest);
        return;
    }
    if (epoll_ctl(watch.epoll, EPOLL_CTL_MOD, socket, &interest) != 0 && errno == ENOENT)
        epoll_ctl(watch.epoll, EPOLL_CTL_ADD, socket, &interest);
}

void CurlEngine::unwatchLocked(Watch& watch, curl_socket_t socket)
{
    if (watch.sockets.erase(socket))
        epoll_ctl(watch.epoll, EPOLL_CTL_DEL, socket, nullptr);
}

void CurlEngine::rearmLocked(Watch& watch, curl_socket_t socket)
{
    const auto found = watch.sockets.find(socket);
    if (!watch.oneShot || found == watch.sockets.end())
        return;
    epoll_event interest {};
    interest.data.fd = socket;
    interest.events = found->second;
    // Bytes that came while the socket was disarmed are reported at once.
    epoll_ctl(watch.epoll, EPOLL_CTL_MOD, socket, &interest);
}

// The main loop's wait on the main-read sockets: their epoll set, watched as one descriptor of the
// run loop's io_context. Touched only on the main thread once listening has started.
struct CurlEngine::MainLoopListener {
    explicit MainLoopListener(int epoll)
        : descriptor(RunLoop::main().ioContext(), epoll)
    {
    }
    asio::posix::stream_descriptor descriptor;
};

void CurlEngine::listenOnMainLoopLocked()
{
    if (listeningOnMainLoop_)
        return;
    listeningOnMainLoop_ = true;
    // Made and first armed on the main thread, like every later wait.
    asio::post(RunLoop::main().ioContext(), [this] {
        mainListener_ = std::make_unique<MainLoopListener>(mainWatch_.epoll);
        mainListener_->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
            [this](const std::error_code& error) {
                if (!error)
                    readOnMainLoop();
            });
    });
}

void CurlEngine::readOnMainLoop()
{
    // The run loop is told of the set's readiness by its edges, so the set is read until it has
    // nothing ready left: a socket still readable after one pass would not signal again.
    for (;;) {
        epoll_event events[32];
        const int count = epoll_wait(mainWatch_.epoll, events, 32, 0);
        if (count <= 0)
            break;
        Transfers done;
        bool wake = false;
        {
            URLTaskDelivery::Batch batch;
            std::lock_guard lock(mutex_);
            for (int i = 0; i < count; ++i) {
                driveLocked(events[i].data.fd, curlEventsForEpoll(events[i].events), done);
            }
            wake = timerNeedsEngineLocked();
        }
        if (wake)
            wakeEngine();
    }
    // Armed again inside this handler, before the loop can look for events: none is missed. The
    // engine lives for the process, so `this` outlives every wait.
    mainListener_->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
        [this](const std::error_code& error) {
            if (!error)
                readOnMainLoop();
        });
}

CURL* CurlEngine::takeHandleLocked()
{
    if (idleHandles_.empty())
        return curl_easy_init();
    CURL* easy = idleHandles_.back();
    idleHandles_.pop_back();
    return easy;
}

void CurlEngine::recycleHandleLocked(CURL* easy)
{
    if (!easy)
        return;
    // A few are enough for the transfers a phone runs at once; past them, handles go.
    constexpr std::size_t kIdleHandles = 8;
    if (idleHandles_.size() >= kIdleHandles) {
        curl_easy_cleanup(easy);
        return;
    }
    // Every option goes back to its default, so nothing of one exchange reaches the next.
    curl_easy_reset(easy);
    idleHandles_.push_back(easy);
}

} // namespace platform::detail
