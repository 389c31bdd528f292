#pragma once

// A TCP client socket on the main run loop's asio context, in the shape of the asynchronous socket
// library the application's push client is written against: connect, then queue writes and reads;
// each finished request is reported to a weak delegate on its delegate queue (the main queue).
//
// Hosts go through the phone's host map as URL loading does: a mapped host:port is reached at its
// loopback port, a loopback host directly, and any other host fails (reported as a disconnect
// with an error) without a name lookup.
//
// Reporting rules:
//  - every ended connection or attempt is reported once with `socketDidDisconnectWithError`: a
//    refused or failed attempt, the peer closing or resetting, a time-out, a line longer than its
//    limit (all with an error), and the socket's own `disconnect` (without one);
//  - a write or read requested while not connected is dropped unreported;
//  - time-outs are measured on the main run loop's clock (virtual in tests);
//  - a socket destroyed with work pending reports nothing more, and nothing of a socket runs once
//    its application's process has ended (the connection is closed then).
// Writing to a closed or reset peer raises no signal; it ends the connection with an error.
//
//   socket_ = GCDAsyncSocket::initWithDelegate(weak_from_this(), DispatchQueue::mainQueue());
//   std::optional<NSError> error;
//   if (!socket_->connectToHost("push.fieldlark.test", 2000, &error)) ...
//   socket_->readDataToData(GCDAsyncSocket::LFData(), -1, 64 * 1024, 0);
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"

namespace asio {
class io_context;
} // namespace asio

namespace platform {

class DispatchQueue;
class GCDAsyncSocket;
class Process;

inline constexpr char GCDAsyncSocketErrorDomain[] = "GCDAsyncSocketErrorDomain";
// The domain of failed host look-ups (an unmapped host), code 8: the name is not known.
inline constexpr char kCFStreamErrorDomainNetDB[] = "kCFStreamErrorDomainNetDB";

enum GCDAsyncSocketError : long {
    GCDAsyncSocketNoError = 0,
    GCDAsyncSocketBadConfigError,
    GCDAsyncSocketBadParamError,
    GCDAsyncSocketConnectTimeoutError,
    GCDAsyncSocketReadTimeoutError,
    GCDAsyncSocketWriteTimeoutError,
    GCDAsyncSocketReadMaxedOutError,
    GCDAsyncSocketClosedError,
    GCDAsyncSocketOtherError,
};

// Every method is optional.
class GCDAsyncSocketDelegate {
public:
    virtual ~GCDAsyncSocketDelegate() = default;
    virtual void socketDidConnectToHostPort(const std::shared_ptr<GCDAsyncSocket>& sock, const std::string& host,
        uint16_t port)
    {
        (void)sock;
        (void)host;
        (void)port;
    }
    virtual void socketDidWriteDataWithTag(const std::shared_ptr<GCDAsyncSocket>& sock, long tag)
    {
        (void)sock;
        (void)tag;
    }
    virtual void socketDidReadDataWithTag(const std::shared_ptr<GCDAsyncSocket>& sock, const std::string& data,
        long tag)
    {
        (void)sock;
        (void)data;
        (void)tag;
    }
    virtual void socketDidDisconnectWithError(const std::shared_ptr<GCDAsyncSocket>& sock,
        const std::optional<NSError>& err)
    {
        (void)sock;
        (void)err;
    }
};

class GCDAsyncSocket : public std::enable_shared_from_this<GCDAsyncSocket> {
public:
    // -initWithDelegate:delegateQueue:
    static std::shared_ptr<GCDAsyncSocket> initWithDelegate(std::weak_ptr<GCDAsyncSocketDelegate> delegate,
        std::shared_ptr<DispatchQueue> delegateQueue);

    ~GCDAsyncSocket();
    GCDAsyncSocket(const GCDAsyncSocket&) = delete;
    GCDAsyncSocket& operator=(const GCDAsyncSocket&) = delete;

    // Starts a connection attempt; its outcome is reported to the delegate. Answers false, with
    // the reason in `errPtr`, when no attempt can start: no delegate, already connecting or
    // connected, no host.
    bool connectToHost(const std::string& host, uint16_t port, std::optional<NSError>* errPtr);
    void disconnect();
    bool isConnected() const { return state_ == State::Connected; }
    bool isDisconnected() const { return state_ == State::Disconnected; }

    // A negative time-out waits for ever. Writes go out one after another, in order.
    void writeData(std::string data, double timeout, long tag);
    // Reads up to and including `terminator`; a request whose terminator does not come within
    // `maxLength` bytes (0: no limit) ends the connection with GCDAsyncSocketReadMaxedOutError.
    void readDataToData(std::string terminator, double timeout, std::size_t maxLength, long tag);

    static std::string LFData() { return "\n"; }

    std::weak_ptr<GCDAsyncSocketDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<GCDAsyncSocketDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    enum class State { Disconnected, Connecting, Connected };
    struct Connection;
    struct WriteRequest {
        std::string data;
        double timeout = -1;
        long tag = 0;
    };
    struct ReadRequest {
        std::string terminator;
        double timeout = -1;
        std::size_t maxLength = 0;
        long tag = 0;
    };

    GCDAsyncSocket(std::weak_ptr<GCDAsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> delegateQueue);

    void didConnect(std::uint64_t generation, const std::string& host, uint16_t port);
    void startWriting();
    void startReading();
    void didRead(std::uint64_t generation, const std::string& bytes);
    // Hands out every line the buffer holds for the queued reads.
    void serveReads();
    void armTimeout(std::uint64_t& timerSlot, GCDAsyncSocketError kind, double timeout);
    void cancelTimer(std::uint64_t& timerSlot);
    // Ends the connection (reporting it with `error` when `report` says so).
    enum class Report { Yes, No };
    void close(std::optional<NSError> error, Report report);
    // The delegate call `call` on the delegate queue, for this socket while it lives.
    template <class Call>
    void report(Call call);
    static void abandonSocketsOf(Process& process);

    std::weak_ptr<GCDAsyncSocketDelegate> delegate_;
    std::shared_ptr<DispatchQueue> delegateQueue_;
    std::shared_ptr<Process> owner_;
    State state_ = State::Disconnected;
    // Tells the handlers of an earlier connection from those of the current one.
    std::uint64_t generation_ = 0;
    std::shared_ptr<Connection> connection_;
    std::deque<WriteRequest> writes_;
    std::deque<ReadRequest> reads_;
    std::string input_;
    bool writing_ = false;
    bool reading_ = false;
    std::uint64_t writeTimer_ = 0;
    std::uint64_t readTimer_ = 0;
};

} // namespace platform
