// The platform's TCP socket against a loopback acceptor of the test's own: connecting through the
// host map, lines read up to their terminator and bounded in length, time-outs on the virtual
// clock, a peer that closes or resets, and a socket that goes away (destroyed, or its process
// ended) with work pending. The acceptor takes connections from its backlog, so everything runs
// on the test's thread.

#include "platform/libs/GCDAsyncSocket.h"

#include <gtest/gtest.h>

#include <asio.hpp>

#include <memory>
#include <string>
#include <vector>

#include "harness/HangGuard.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

using platform::GCDAsyncSocket;
using platform::NSError;

// What the socket reported, in order.
class SocketRecorder : public platform::GCDAsyncSocketDelegate {
public:
    void socketDidConnectToHostPort(const std::shared_ptr<GCDAsyncSocket>&, const std::string& host,
        uint16_t port) override
    {
        events.push_back("connected " + host + ":" + std::to_string(port));
    }
    void socketDidWriteDataWithTag(const std::shared_ptr<GCDAsyncSocket>&, long tag) override
    {
        events.push_back("wrote " + std::to_string(tag));
    }
    void socketDidReadDataWithTag(const std::shared_ptr<GCDAsyncSocket>&, const std::string& data, long tag) override
    {
        events.push_back("read " + std::to_string(tag) + " " + data);
    }
    void socketDidDisconnectWithError(const std::shared_ptr<GCDAsyncSocket>&,
        const std::optional<NSError>& err) override
    {
        events.push_back("disconnected");
        error = err;
        ++disconnects;
    }

    std::vector<std::string> events;
    std::optional<NSError> error;
    int disconnects = 0;
};

class GCDAsyncSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().resetForTesting();
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind({ asio::ip::address_v4::loopback(), 0 });
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        platform::NetworkHostMap::shared().mapHost("push.socket.test", 2000, port_);
    }

    void TearDown() override
    {
        platform::NetworkHostMap::shared().resetForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    static bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }
    // Lets the socket's handlers and reports that are ready run, and what they queued.
    static void settle() { ASSERT_TRUE(fieldlark::test::runUntilQuiet()); }

    std::shared_ptr<GCDAsyncSocket> makeSocket()
    {
        return GCDAsyncSocket::initWithDelegate(recorder, platform::DispatchQueue::mainQueue());
    }

    // A socket connected to the acceptor by its mapped name, and the acceptor's side of it.
    std::shared_ptr<GCDAsyncSocket> connected(asio::ip::tcp::socket& peer)
    {
        auto socket = makeSocket();
        std::optional<NSError> error;
        EXPECT_TRUE(socket->connectToHost("push.socket.test", 2000, &error));
        acceptor_.accept(peer);
        EXPECT_TRUE(runUntil([&] { return socket->isConnected() && !recorder->events.empty(); }));
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "connected push.socket.test:2000" }));
        recorder->events.clear();
        return socket;
    }

    // Whether the peer reads the end of the connection (the time-out fails the test).
    static bool peerSeesEnd(asio::ip::tcp::socket& peer)
    {
        peer.non_blocking(true);
        return runUntil([&] {
            char byte;
            std::error_code error;
            peer.read_some(asio::buffer(&byte, 1), error);
            return error == asio::error::eof;
        });
    }

    // Reads what the socket sent until `expected` bytes arrived (or the time-out fails the test).
    static std::string peerRead(asio::ip::tcp::socket& peer, std::size_t expected)
    {
        peer.non_blocking(true);
        std::string received;
        runUntil([&] {
            char chunk[4096];
            std::error_code error;
            const std::size_t count = peer.read_some(asio::buffer(chunk), error);
            received.append(chunk, error ? 0 : count);
            return received.size() >= expected;
        });
        return received;
    }

    asio::io_context peerIo_;
    asio::ip::tcp::acceptor acceptor_ { peerIo_ };
    uint16_t port_ = 0;
    std::shared_ptr<SocketRecorder> recorder = std::make_shared<SocketRecorder>();
};

TEST_F(GCDAsyncSocketTest, LinesGoOutInOrderAndComeInOneReadAtATime)
{
    asio::ip::tcp::socket peer(peerIo_);
    const auto socket = connected(peer);

    socket->writeData("first\n", -1, 1);
    socket->writeData("second\n", 30, 2);
    EXPECT_EQ(peerRead(peer, 13), "first\nsecond\n");
    ASSERT_TRUE(runUntil([&] { return recorder->events.size() == 2; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "wrote 1", "wrote 2" }));
    recorder->events.clear();

    // Two lines and the start of a third in one segment: each read takes one line.
    asio::write(peer, asio::buffer(std::string("one\ntwo\nthr")));
    socket->readDataToData(GCDAsyncSocket::LFData(), -1, 64, 7);
    socket->readDataToData(GCDAsyncSocket::LFData(), -1, 64, 8);
    socket->readDataToData(GCDAsyncSocket::LFData(), -1, 64, 9);
    ASSERT_TRUE(runUntil([&] { return recorder->events.size() == 2; }));
    settle();
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "read 7 one\n", "read 8 two\n" }));
    asio::write(peer, asio::buffer(std::string("ee\n")));
    ASSERT_TRUE(runUntil([&] { return recorder->events.size() == 3; }));
    EXPECT_EQ(recorder->events.back(), "read 9 three\n");

    // The socket's own disconnect is reported without an error, and writes after it are dropped.
    socket->disconnect();
    socket->writeData("dropped\n", -1, 3);
    ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
    settle();
    EXPECT_EQ(recorder->events.back(), "disconnected");
    EXPECT_FALSE(recorder->error);
    EXPECT_TRUE(socket->isDisconnected());
    EXPECT_TRUE(peerSeesEnd(peer));
}

TEST_F(GCDAsyncSocketTest, AConnectionThatCannotBeMadeIsReportedAsADisconnectWithAnError)
{
    // A port nobody listens on any more.
    asio::ip::tcp::acceptor closed(peerIo_, { asio::ip::address_v4::loopback(), 0 });
    const uint16_t closedPort = closed.local_endpoint().port();
    closed.close();
    platform::NetworkHostMap::shared().mapHost("closed.socket.test", 2000, closedPort);

    const struct {
        const char* name;
        std::string host;
        uint16_t port;
        const char* domain;
    } cases[] = {
        { "a refused mapped port", "closed.socket.test", 2000, platform::NSPOSIXErrorDomain },
        { "a refused loopback port", "127.0.0.1", closedPort, platform::NSPOSIXErrorDomain },
        { "a host that is neither mapped nor loopback", "push.example.com", 2000, platform::kCFStreamErrorDomainNetDB },
        { "a mapped host on another port", "push.socket.test", 2001, platform::kCFStreamErrorDomainNetDB },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<SocketRecorder>();
        const auto socket = makeSocket();
        std::optional<NSError> refusal;
        ASSERT_TRUE(socket->connectToHost(c.host, c.port, &refusal));
        EXPECT_FALSE(refusal);
        ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
        settle();
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "disconnected" }));
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->domain(), c.domain);
        EXPECT_TRUE(socket->isDisconnected());
    }
}

TEST_F(GCDAsyncSocketTest, AConnectThatCannotStartIsRefusedAtOnce)
{
    asio::ip::tcp::socket peer(peerIo_);
    const auto socket = connected(peer);
    std::optional<NSError> refusal;
    EXPECT_FALSE(socket->connectToHost("push.socket.test", 2000, &refusal));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code(), platform::GCDAsyncSocketBadConfigError);
    EXPECT_TRUE(socket->isConnected());

    const auto orphan = GCDAsyncSocket::initWithDelegate({}, platform::DispatchQueue::mainQueue());
    EXPECT_FALSE(orphan->connectToHost("push.socket.test", 2000, &refusal));
    EXPECT_EQ(refusal->code(), platform::GCDAsyncSocketBadConfigError);
    const auto nameless = makeSocket();
    EXPECT_FALSE(nameless->connectToHost("", 2000, &refusal));
    EXPECT_EQ(refusal->code(), platform::GCDAsyncSocketBadParamError);
    settle();
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(GCDAsyncSocketTest, AWriteThePeerNeverTakesTimesOutAfterItsTimeOnTheRunLoopsClock)
{
    asio::ip::tcp::socket peer(peerIo_);
    const auto socket = connected(peer);
    // More than the kernel's buffers hold, to a peer that never reads.
    socket->writeData(std::string(64 * 1024 * 1024, 'x'), 30, 4);
    settle();
    platform::RunLoop::main().advance(29);
    settle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(socket->isConnected());

    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "disconnected" }));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), platform::GCDAsyncSocketErrorDomain);
    EXPECT_EQ(recorder->error->code(), platform::GCDAsyncSocketWriteTimeoutError);
}

TEST_F(GCDAsyncSocketTest, APeerThatClosesOrResetsEndsTheConnectionWithAnErrorAndNoSignal)
{
    const struct {
        const char* name;
        bool reset;
    } cases[] = { { "closed", false }, { "reset", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<SocketRecorder>();
        asio::ip::tcp::socket peer(peerIo_);
        const auto socket = connected(peer);
        if (c.reset)
            peer.set_option(asio::socket_base::linger(true, 0));
        peer.close();
        // Written before the socket has heard of the end: the writes meet a closed peer. A
        // SIGPIPE would end the test program here.
        for (int i = 0; i < 4; ++i)
            socket->writeData(std::string(64 * 1024, 'y'), -1, i);
        ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
        settle();
        EXPECT_EQ(recorder->events.back(), "disconnected");
        EXPECT_EQ(recorder->disconnects, 1);
        EXPECT_TRUE(recorder->error);
        EXPECT_TRUE(socket->isDisconnected());
    }
}

TEST_F(GCDAsyncSocketTest, ALineLongerThanItsLimitEndsTheConnectionAndIsNotHandedOn)
{
    asio::ip::tcp::socket peer(peerIo_);
    const auto socket = connected(peer);
    socket->readDataToData(GCDAsyncSocket::LFData(), -1, 64 * 1024, 0);
    asio::write(peer, asio::buffer(std::string(100 * 1024, 'z')));

    ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
    settle();
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "disconnected" }));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), platform::GCDAsyncSocketReadMaxedOutError);

    // A line that ends just past the limit is too long as well.
    recorder = std::make_shared<SocketRecorder>();
    asio::ip::tcp::socket second(peerIo_);
    const auto again = connected(second);
    again->readDataToData(GCDAsyncSocket::LFData(), -1, 8, 0);
    asio::write(second, asio::buffer(std::string("12345678\n")));
    ASSERT_TRUE(runUntil([&] { return recorder->disconnects == 1; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "disconnected" }));
}

TEST_F(GCDAsyncSocketTest, ASocketDestroyedWithWorkPendingReportsNothing)
{
    // While connecting, to an acceptor of its own that never takes the connection.
    asio::ip::tcp::acceptor pending(peerIo_, { asio::ip::address_v4::loopback(), 0 });
    platform::NetworkHostMap::shared().mapHost("pending.socket.test", 2000, pending.local_endpoint().port());
    {
        auto socket = makeSocket();
        std::optional<NSError> error;
        ASSERT_TRUE(socket->connectToHost("pending.socket.test", 2000, &error));
        socket.reset();
    }
    // While reading and writing, with time-outs running.
    {
        asio::ip::tcp::socket reader(peerIo_);
        auto socket = connected(reader);
        socket->readDataToData(GCDAsyncSocket::LFData(), 5, 64, 0);
        socket->writeData(std::string(64 * 1024 * 1024, 'x'), 5, 1);
        asio::write(reader, asio::buffer(std::string("late\n")));
        socket.reset();
        settle();
        platform::RunLoop::main().advance(10);
        settle();
    }
    // After a failed attempt whose report is queued.
    {
        auto socket = makeSocket();
        std::optional<NSError> error;
        ASSERT_TRUE(socket->connectToHost("push.example.com", 2000, &error));
        socket.reset();
    }
    settle();
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(GCDAsyncSocketTest, TheEndOfItsProcessClosesTheConnectionSilently)
{
    asio::ip::tcp::socket peer(peerIo_);
    std::shared_ptr<GCDAsyncSocket> socket;
    {
        FreshApplicationContext application;
        socket = connected(peer);
        socket->readDataToData(GCDAsyncSocket::LFData(), 30, 64, 0);
    }
    EXPECT_TRUE(peerSeesEnd(peer));
    platform::RunLoop::main().advance(60);
    settle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(socket->isDisconnected());
}

} // namespace
