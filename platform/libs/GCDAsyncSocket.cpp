/*
 * Implements a TCP client on the main run loop's asio context. `connectToHost` finds an endpoint
 * through the host map. Each asio completion handler and each timer comes back to the socket
 * through a weak pointer and a generation number, so work left over from a closed or earlier
 * connection does nothing. Writes go out one at a time from a queue, while incoming bytes collect
 * in `input_`, which `serveReads` cuts into terminated lines for the queued read requests. `close`
 * resets every piece of connection state, bumps the generation and may report the disconnect.
 * `report` posts delegate calls to the delegate queue.
 */
#include "platform/libs/GCDAsyncSocket.h"

#include <asio.hpp>

#include <array>
#include <mutex>
#include <utility>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/LiveObjects.h"
#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NetworkHostMap.h"

namespace platform {

namespace {

// Sockets made inside an application, so an ending process's connections can be closed.
detail::LiveObjects<GCDAsyncSocket>& liveSockets()
{
    // Never destroyed: sockets may unregister while the program exits.
    static auto* sockets = new detail::LiveObjects<GCDAsyncSocket>();
    return *sockets;
}

// Without a read request the socket still reads, to notice the peer closing; past this much
// unread input it waits for one.
constexpr std::size_t kSocketUnrequestedInputLimit = 1024 * 1024;
// Size of the one buffer that `async_read_some` fills, so a single read handler delivers at most
// this many bytes.
constexpr std::size_t kSocketReadChunk = 16 * 1024;

// An error in the socket's own domain, with `text` as its localized description.
NSError socketError(GCDAsyncSocketError code, const char* text)
{
    return NSError(GCDAsyncSocketErrorDomain, code, { { NSLocalizedDescriptionKey, text } });
}

// Turns an asio/system failure into a POSIX-domain error carrying the code's value and message.
NSError socketSystemError(const std::error_code& error)
{
    return NSError(NSPOSIXErrorDomain, error.value(), { { NSLocalizedDescriptionKey, error.message() } });
}

// Where a connection to `host`:`port` goes on the simulated phone; nothing for a host the phone
// cannot reach.
std::optional<asio::ip::tcp::endpoint> socketEndpoint(const std::string& host, uint16_t port)
{
    if (const auto loopbackPort = NetworkHostMap::shared().loopbackPortForHost(host, port))
        return asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<uint16_t>(*loopbackPort));
    // Any other non-loopback host gets no endpoint; `connectToHost` then reports the look-up
    // failure instead of refusing.
    if (!NetworkHostMap::isLoopbackHost(host))
        return std::nullopt;
    // A loopback host keeps the requested port, and a literal address is used exactly as parsed.
    std::error_code error;
    const auto address = asio::ip::make_address(host, error);
    // "localhost" and its spelling with a final dot: no look-up either.
    return asio::ip::tcp::endpoint(error ? asio::ip::address(asio::ip::address_v4::loopback()) : address, port);
}

} // namespace

// The asio socket of one connection. Its pending handlers keep it (and the buffers they fill)
// alive; they hold the GCDAsyncSocket weakly, so a destroyed socket hears nothing.
struct GCDAsyncSocket::Connection {
    explicit Connection(asio::io_context& io)
        : socket(io)
    {
    }
    // Holds the bytes of the single write in flight, so they stay valid until asio finishes with
    // them, even if the write queue changes meanwhile.
    asio::ip::tcp::socket socket;
    std::array<char, kSocketReadChunk> chunk {};
    std::string outgoing;
};

// Only a socket made while a process is current gets registered, and the end listener is installed
// once, on the first such socket. A socket made outside any process is never closed by a process
// ending.
std::shared_ptr<GCDAsyncSocket> GCDAsyncSocket::initWithDelegate(std::weak_ptr<GCDAsyncSocketDelegate> delegate,
    std::shared_ptr<DispatchQueue> delegateQueue)
{
    std::shared_ptr<GCDAsyncSocket> socket(new GCDAsyncSocket(std::move(delegate), std::move(delegateQueue)));
    if (socket->owner_) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&GCDAsyncSocket::abandonSocketsOf); });
        liveSockets().add(socket, socket->owner_.get());
    }
    return socket;
}

// A null delegate queue falls back to the main queue, and `owner_` is whichever process is current
// at construction.
GCDAsyncSocket::GCDAsyncSocket(std::weak_ptr<GCDAsyncSocketDelegate> delegate,
    std::shared_ptr<DispatchQueue> delegateQueue)
    : delegate_(std::move(delegate))
    , delegateQueue_(delegateQueue ? std::move(delegateQueue) : DispatchQueue::mainQueue())
    , owner_(Process::current())
{
}

// Closing shuts the asio socket, so handlers that are still pending complete with an error; they
// can no longer lock the socket and do nothing.
GCDAsyncSocket::~GCDAsyncSocket()
{
    if (owner_)
        liveSockets().remove(this);
    close(std::nullopt, Report::No);
}

// Runs when a process ends. Each of its sockets closes without a report, because `report` drops
// every call once the process has ended anyway.
void GCDAsyncSocket::abandonSocketsOf(Process& process)
{
    for (const auto& socket : liveSockets().liveFor(process))
        socket->close(std::nullopt, Report::No);
}

// A refusal leaves the state unchanged and answers false. Once the checks pass, the method answers
// true even when the host has no endpoint.
bool GCDAsyncSocket::connectToHost(const std::string& host, uint16_t port, std::optional<NSError>* errPtr)
{
    FL_ASSERT_MAIN_THREAD();
    const auto refuse = [&](GCDAsyncSocketError code, const char* text) {
        if (errPtr)
            *errPtr = socketError(code, text);
        return false;
    };
    if (delegate_.expired())
        return refuse(GCDAsyncSocketBadConfigError, "Attempting to connect without a delegate. Set a delegate first.");
    if (state_ != State::Disconnected)
        return refuse(GCDAsyncSocketBadConfigError,
            "Attempting to connect while connected or accepting connections. Disconnect first.");
    if (host.empty())
        return refuse(GCDAsyncSocketBadParamError,
            "Invalid host parameter (nil or \"\"). Should be a domain name or IP address string.");
    if (owner_ && owner_->hasEnded())
        return refuse(GCDAsyncSocketOtherError, "The application has ended.");

    // The state must be Connecting before the failed-look-up `close` below, or `close` would
    // return early without reporting. The captured generation lets a later `disconnect` or a new
    // attempt make this attempt's handler ignore itself.
    state_ = State::Connecting;
    const std::uint64_t generation = ++generation_;
    input_.clear();
    const auto endpoint = socketEndpoint(host, port);
    if (!endpoint) {
        // The attempt fails as a failed look-up does: reported, not refused.
        close(NSError(kCFStreamErrorDomainNetDB, 8,
                  { { NSLocalizedDescriptionKey, "nodename nor servname provided, or not known" } }),
            Report::Yes);
        return true;
    }
    // The handler captures the Connection, so the asio socket survives until the handler runs,
    // even after `close` has dropped `connection_`.
    connection_ = std::make_shared<Connection>(RunLoop::main().ioContext());
    connection_->socket.async_connect(*endpoint,
        [weak = weak_from_this(), connection = connection_, generation, host, port](const std::error_code& error) {
            const auto self = weak.lock();
            if (!self || self->generation_ != generation || self->state_ != State::Connecting)
                return;
            // Makes the socket's process current while this handler runs, including the calls it
            // posts.
            Process::Scope scope(self->owner_);
            if (error) {
                self->close(socketSystemError(error), Report::Yes);
                return;
            }
            self->didConnect(generation, host, port);
        });
    return true;
}

void GCDAsyncSocket::didConnect(std::uint64_t generation, const std::string& host, uint16_t port)
{
    // Nagle's algorithm is turned off so short writes leave at once; a failure to set this option
    // is ignored.
    std::error_code ignored;
    connection_->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    state_ = State::Connected;
    report([host, port](GCDAsyncSocketDelegate& delegate, const std::shared_ptr<GCDAsyncSocket>& self) {
        delegate.socketDidConnectToHostPort(self, host, port);
    });
    if (generation == generation_)
        startReading();
}

// Reported without an error. When the socket is already disconnected, `close` returns early and
// nothing is reported.
void GCDAsyncSocket::disconnect()
{
    FL_ASSERT_MAIN_THREAD();
    close(std::nullopt, Report::Yes);
}

void GCDAsyncSocket::writeData(std::string data, double timeout, long tag)
{
    FL_ASSERT_MAIN_THREAD();
    // While the socket is still connecting, writes are dropped too, not queued.
    if (state_ != State::Connected)
        return;
    writes_.push_back({ std::move(data), timeout, tag });
    startWriting();
}

void GCDAsyncSocket::readDataToData(std::string terminator, double timeout, std::size_t maxLength, long tag)
{
    FL_ASSERT_MAIN_THREAD();
    // A request with an empty terminator is dropped. The read timer only ever covers the request
    // at the head of the queue, so it is armed here only when this request becomes the head.
    if (state_ != State::Connected || terminator.empty())
        return;
    reads_.push_back({ std::move(terminator), timeout, maxLength, tag });
    if (reads_.size() == 1)
        armTimeout(readTimer_, GCDAsyncSocketReadTimeoutError, reads_.front().timeout);
    // Input that is already buffered may satisfy the request at once. `startReading` then restarts
    // reading if it had stopped at the unrequested-input limit.
    serveReads();
    startReading();
}

void GCDAsyncSocket::startWriting()
{
    // Only one write is ever in flight. Its time-out starts when it begins to go out, not when it
    // was queued.
    if (writing_ || writes_.empty() || state_ != State::Connected)
        return;
    writing_ = true;
    armTimeout(writeTimer_, GCDAsyncSocketWriteTimeoutError, writes_.front().timeout);
    connection_->outgoing = writes_.front().data;
    const std::uint64_t generation = generation_;
    asio::async_write(connection_->socket, asio::buffer(connection_->outgoing),
        [weak = weak_from_this(), connection = connection_, generation](const std::error_code& error, std::size_t) {
            const auto self = weak.lock();
            if (!self || self->generation_ != generation || self->state_ != State::Connected)
                return;
            Process::Scope scope(self->owner_);
            // Clearing these before the calls below lets `startWriting` at the end begin the next
            // queued write.
            self->writing_ = false;
            self->cancelTimer(self->writeTimer_);
            if (error) {
                // A closed or reset peer: asio sends without raising SIGPIPE, so this is where it ends.
                self->close(socketSystemError(error), Report::Yes);
                return;
            }
            // The finished write is still at the head of the queue. Only this handler pops it, and
            // `close` clears the queue while bumping the generation.
            const long tag = self->writes_.front().tag;
            self->writes_.pop_front();
            self->report([tag](GCDAsyncSocketDelegate& delegate, const std::shared_ptr<GCDAsyncSocket>& sock) {
                delegate.socketDidWriteDataWithTag(sock, tag);
            });
            self->startWriting();
        });
}

void GCDAsyncSocket::startReading()
{
    // With no read queued, reading stops once 1,048,576 bytes wait in `input_`; the next
    // `readDataToData` restarts it.
    if (reading_ || state_ != State::Connected || (reads_.empty() && input_.size() >= kSocketUnrequestedInputLimit))
        return;
    reading_ = true;
    const std::uint64_t generation = generation_;
    connection_->socket.async_read_some(asio::buffer(connection_->chunk),
        [weak = weak_from_this(), connection = connection_, generation](const std::error_code& error,
            std::size_t count) {
            const auto self = weak.lock();
            if (!self || self->generation_ != generation || self->state_ != State::Connected)
                return;
            Process::Scope scope(self->owner_);
            self->reading_ = false;
            if (error) {
                // Lines that came before the end are still handed out.
                self->serveReads();
                // If a request ran over its maximum length, `serveReads` has already closed the
                // socket with that error, and this check skips the end-of-stream close.
                if (self->generation_ != generation)
                    return;
                if (error == asio::error::eof)
                    self->close(socketError(GCDAsyncSocketClosedError, "Socket closed by remote peer"), Report::Yes);
                else
                    self->close(socketSystemError(error), Report::Yes);
                return;
            }
            // The bytes are copied out of `chunk` before the next read reuses that buffer.
            self->didRead(generation, std::string(connection->chunk.data(), count));
        });
}

void GCDAsyncSocket::didRead(std::uint64_t generation, const std::string& bytes)
{
    input_ += bytes;
    serveReads();
    // If `serveReads` closed the socket, the generation has moved on and no new read starts.
    if (generation == generation_)
        startReading();
}

// With input "ab\ncd\n" and two "\n" requests, the first gets "ab\n" and the second "cd\n". With
// maxLength 4, "abc\n" is delivered, while "abcd\n" (length 5) and an unterminated "abcd" (4
// bytes) both close the socket.
void GCDAsyncSocket::serveReads()
{
    while (!reads_.empty() && state_ == State::Connected) {
        const ReadRequest& request = reads_.front();
        const std::size_t found = input_.find(request.terminator);
        const bool complete = found != std::string::npos;
        const std::size_t length = complete ? found + request.terminator.size() : 0;
        if (request.maxLength > 0
            && ((complete && length > request.maxLength) || (!complete && input_.size() >= request.maxLength))) {
            close(socketError(GCDAsyncSocketReadMaxedOutError, "Read operation reached set maximum length"),
                Report::Yes);
            return;
        }
        if (!complete)
            return;
        // The delivered line includes its terminator.
        std::string line = input_.substr(0, length);
        input_.erase(0, length);
        const long tag = request.tag;
        reads_.pop_front();
        // The next request's time-out counts from the moment it becomes the head.
        cancelTimer(readTimer_);
        if (!reads_.empty())
            armTimeout(readTimer_, GCDAsyncSocketReadTimeoutError, reads_.front().timeout);
        report(
            [line = std::move(line), tag](GCDAsyncSocketDelegate& delegate,
                const std::shared_ptr<GCDAsyncSocket>& self) { delegate.socketDidReadDataWithTag(self, line, tag); });
    }
}

void GCDAsyncSocket::armTimeout(std::uint64_t& timerSlot, GCDAsyncSocketError kind, double timeout)
{
    cancelTimer(timerSlot);
    // Written as `!(timeout >= 0)` so that a negative time-out, and a NaN one as well, arms no
    // timer.
    if (!(timeout >= 0))
        return;
    Process::Scope scope(owner_);
    timerSlot = RunLoop::main().postAfter(timeout, [weak = weak_from_this(), generation = generation_, kind] {
        const auto self = weak.lock();
        if (!self || self->generation_ != generation)
            return;
        (kind == GCDAsyncSocketWriteTimeoutError ? self->writeTimer_ : self->readTimer_) = 0;
        self->close(kind == GCDAsyncSocketWriteTimeoutError ? socketError(kind, "Write operation timed out")
                                                            : socketError(kind, "Read operation timed out"),
            Report::Yes);
    });
}

// A slot value of 0 means no timer; the slot is reset before the cancel.
void GCDAsyncSocket::cancelTimer(std::uint64_t& timerSlot)
{
    if (timerSlot)
        RunLoop::main().cancel(std::exchange(timerSlot, 0));
}

// Returns early when already disconnected, so each connection reports its end at most once.
// Bumping the generation makes every pending handler and timer of this connection ignore itself.
// Errors from shutting down and closing the asio socket are ignored.
void GCDAsyncSocket::close(std::optional<NSError> error, Report reportIt)
{
    if (state_ == State::Disconnected)
        return;
    state_ = State::Disconnected;
    ++generation_;
    cancelTimer(writeTimer_);
    cancelTimer(readTimer_);
    writes_.clear();
    reads_.clear();
    input_.clear();
    writing_ = false;
    reading_ = false;
    if (const auto connection = std::exchange(connection_, nullptr)) {
        std::error_code ignored;
        connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        connection->socket.close(ignored);
    }
    if (reportIt == Report::Yes) {
        report(
            [error = std::move(error)](GCDAsyncSocketDelegate& delegate, const std::shared_ptr<GCDAsyncSocket>& self) {
                delegate.socketDidDisconnectWithError(self, error);
            });
    }
}

template <class Call>
void GCDAsyncSocket::report(Call call)
{
    // Nothing is queued once the owning process has ended.
    if (owner_ && owner_->hasEnded())
        return;
    // Queued for the socket's process; the socket is held weakly, so one destroyed meanwhile
    // reports nothing, and the delegate is looked up when the call runs.
    Process::Scope scope(owner_);
    delegateQueue_->async([weak = weak_from_this(), call = std::move(call)] {
        const auto self = weak.lock();
        if (!self)
            return;
        if (const auto delegate = self->delegate_.lock())
            call(*delegate, self);
    });
}

} // namespace platform
