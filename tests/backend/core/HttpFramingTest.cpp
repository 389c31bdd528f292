// What every plain-HTTP host of fieldlark-backend does with requests whose framing is hostile or
// whose clients are slow: limits hold while a body is read, chunked or not; lengths that
// disagree are refused; slow clients do not keep a valid request from being served. The requests are written byte by
// byte on raw sockets, since an HTTP client library would not send them.

#include "tests/backend/BackendFixture.h"
#include "tests/backend/LineClient.h"

#include "backend/core/ServiceHost.h"

#include <algorithm>
#include <chrono>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace backend::testing {
namespace {

// The status of the answer's status line; nothing when none came.
std::optional<int> answerStatus(LineClient& connection)
{
    const auto line = connection.readLine();
    if (!line || line->rfind("HTTP/1.1 ", 0) != 0 || line->size() < 12)
        return std::nullopt;
    return std::stoi(line->substr(9, 3));
}

// Answers are awaited this long at most, so that a missing answer fails rather than hangs.
constexpr int kAnswerWaitMs = 60000;

class HttpFramingTest : public BackendFixture { };

TEST_F(HttpFramingTest, ChunkedBodyPastTheLimitIsRefusedOnEveryPlainHost)
{
    constexpr size_t kBody = 2560 * 1024;
    const struct {
        const char* name;
        uint16_t port;
        const char* path;
    } cases[] = {
        { "delivery", ports_.delivery, "/pzt/getPersonInfo" },
        { "gateway", ports_.gateway, "/" },
        { "field tools", ports_.fieldTools, "/crash/ios/handleException" },
        { "update", ports_.update, "/" },
        { "account", ports_.account, "/applogin_v2" },
        { "monitor", ports_.monitor, "/login_report" },
        { "retailer pages", ports_.retailerPages, "/" },
        { "analytics strategy", ports_.analyticsStrategy, "/m/log/v1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineClient connection(c.port, kAnswerWaitMs);
        ASSERT_TRUE(connection.connected());
        // The server refuses and closes before the whole body is out, so the answer is read while
        // the body is still being sent: once the server's reset arrives, an unread answer is lost.
        const std::string request = std::string("POST ") + c.path
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Transfer-Encoding: chunked\r\n\r\n"
            + chunkedBody(kBody);
        std::thread sender([&] { connection.write(request); });
        const auto status = answerStatus(connection);
        sender.join();
        ASSERT_TRUE(status);
        EXPECT_TRUE(*status == 413 || (*status == 404 && std::string(c.path) == "/")) << *status;
    }
    // Nothing of it reached a handler: the service answers as before.
    const auto s = signIn("demo_promoter");
    const auto fee = formCall("getFee", s);
    ASSERT_TRUE(fee);
    EXPECT_EQ(parseJson(fee->body)["code"], 0);
}

TEST_F(HttpFramingTest, LengthsThatDisagreeAreRefused)
{
    const std::string start = "POST /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n";
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        { "two lengths", start + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", 400 },
        { "length and chunks", start + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
            400 },
        { "chunks and length", start + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
            400 },
        { "an unknown coding", start + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400 },
        { "a length that is no number", start + "Content-Length: 5x\r\n\r\nabcde", 400 },
        { "a negative length", start + "Content-Length: -1\r\n\r\n", 400 },
        { "a declared 100 MB", start + "Content-Length: 104857600\r\n\r\n", 413 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineClient connection(ports_.delivery, kAnswerWaitMs);
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.write(c.request));
        // The answer comes with the body still owed (the 100 MB are never sent), and the
        // connection ends with it: what follows could be read as a second, smuggled request.
        EXPECT_EQ(answerStatus(connection), c.status);
        const auto header = connection.readHeader();
        ASSERT_TRUE(header);
        EXPECT_NE(std::find(header->begin(), header->end(), "Connection: close"), header->end());
        EXPECT_TRUE(connection.readToClose());
    }
}

// A request followed by "GET ..." in what the server takes as its body is refused as a whole:
// the second request is never answered.
TEST_F(HttpFramingTest, NothingAfterARefusalIsServed)
{
    LineClient connection(ports_.delivery, kAnswerWaitMs);
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.write("POST /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
                                 "GET /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(answerStatus(connection), 400);
    const auto rest = connection.readToClose();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->find("HTTP/1.1"), std::string::npos) << *rest;
}

// A client that ends its sending side after the request still reads the answer, on every kind of
// plain host.
TEST_F(HttpFramingTest, HalfClosedClientGetsItsAnswer)
{
    const struct {
        const char* name;
        uint16_t port;
        std::string request;
    } cases[] = {
        { "a GET", ports_.control,
            "GET /control/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ports_.control) + "\r\n\r\n" },
        { "a form POST", ports_.delivery,
            "POST /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 3\r\n\r\na=1" },
        { "a chunked POST", ports_.delivery,
            "POST /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Transfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineClient connection(c.port, kAnswerWaitMs);
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.write(c.request));
        connection.halfClose();
        EXPECT_EQ(answerStatus(connection), 200);
        EXPECT_TRUE(connection.readToClose());
    }
}

// A connection that has not sent its whole header within a few seconds is closed: the server
// ends it (well before the client's own hang guard).
TEST_F(HttpFramingTest, HeaderThatNeverEndsIsCutOff)
{
    const struct {
        const char* name;
        const char* sent;
    } cases[] = {
        { "nothing sent", "" },
        { "half a header", "GET /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineClient connection(ports_.delivery, kAnswerWaitMs);
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.write(c.sent));
        EXPECT_EQ(connection.readLine(), std::nullopt);
        EXPECT_TRUE(connection.closedByPeer());
    }
}

// One client address holds at most a few connections of a host: a new one replaces the oldest
// that is between requests, and when all of them are busy it is refused, while other addresses
// are still served.
TEST_F(HttpFramingTest, OneAddressHoldsAFewConnections)
{
    constexpr size_t kShare = ServiceHost::kConnectionsPerAddress;
    // Connections that have sent nothing yet are between requests; they are taken up in the order
    // they came.
    std::vector<std::unique_ptr<LineClient>> idle;
    for (size_t i = 0; i < kShare + 2; ++i) {
        idle.push_back(std::make_unique<LineClient>(ports_.gateway, kAnswerWaitMs, "127.0.0.2"));
        ASSERT_TRUE(idle.back()->connected());
    }
    // The two oldest made room for the two newest, which are served.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(idle[i]->readLine(), std::nullopt);
        EXPECT_TRUE(idle[i]->closedByPeer());
    }
    ASSERT_TRUE(idle.back()->write("GET /control/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(answerStatus(*idle.back()));
    idle.clear();

    // Busy ones are kept: a delayed answer holds each of them until the host stops.
    control("POST", "/control/faults",
        { { "path", "/pzt/index" }, { "service", "delivery" }, { "delayMs", 100000 }, { "times", kShare } });
    std::vector<std::unique_ptr<LineClient>> busy;
    for (size_t i = 0; i < kShare; ++i) {
        busy.push_back(std::make_unique<LineClient>(ports_.delivery, kAnswerWaitMs, "127.0.0.3"));
        ASSERT_TRUE(busy.back()->connected());
        ASSERT_TRUE(busy.back()->write("GET /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    // The fault leaves the list once every one of them has taken it up (the wait is bounded only
    // as a guard against a hang).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    while (!control("GET", "/control/faults")["faults"].empty() && std::chrono::steady_clock::now() < guard) { }
    ASSERT_TRUE(control("GET", "/control/faults")["faults"].empty());
    LineClient refused(ports_.delivery, kAnswerWaitMs, "127.0.0.3");
    ASSERT_TRUE(refused.connected());
    EXPECT_EQ(refused.readLine(), std::nullopt);
    EXPECT_TRUE(refused.closedByPeer());
    LineClient other(ports_.delivery, kAnswerWaitMs, "127.0.0.4");
    ASSERT_TRUE(other.write("GET /control/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(answerStatus(other));
    for (const auto& connection : busy)
        EXPECT_TRUE(connection->isOpenNow());
}

// Slow clients that never finish their header hold no host: while 64 of them (from sixteen
// addresses, each within its share) stay open on one host, a valid request on every host is
// answered, and the slow ones are still open when it is.
TEST_F(HttpFramingTest, SlowClientsDoNotStarveAnyHost)
{
    const uint16_t hosts[] = { ports_.delivery, ports_.gateway, ports_.fieldTools, ports_.update, ports_.account,
        ports_.monitor, ports_.retailerPages, ports_.analyticsStrategy, ports_.analyticsData, ports_.control };
    for (const uint16_t slowHost : { ports_.delivery, ports_.account }) {
        std::vector<std::unique_ptr<LineClient>> slow;
        for (int i = 0; i < 64; ++i) {
            const std::string from = "127.0.1." + std::to_string(1 + i / 4);
            slow.push_back(std::make_unique<LineClient>(slowHost, kAnswerWaitMs, from.c_str()));
            ASSERT_TRUE(slow.back()->connected());
            ASSERT_TRUE(slow.back()->write("GET /pzt/index HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
        }
        for (const uint16_t port : hosts) {
            SCOPED_TRACE(port);
            LineClient connection(port, kAnswerWaitMs);
            ASSERT_TRUE(connection.connected());
            ASSERT_TRUE(
                connection.write("GET /control/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
            EXPECT_TRUE(answerStatus(connection));
        }
        for (const auto& connection : slow)
            EXPECT_TRUE(connection->isOpenNow());
    }
}

} // namespace
} // namespace backend::testing
