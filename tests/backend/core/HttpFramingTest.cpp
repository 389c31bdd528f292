// What every plain-HTTP host of fieldlark-backend does with requests whose framing is hostile or
// whose clients are slow: limits hold while a body is read, chunked or not; lengths that
// disagree are refused; slow clients do not keep a valid request from being served. The requests are written byte by
// byte on raw sockets, since an HTTP client library would not send them.

#include "tests/backend/BackendFixture.h"
#include "tests/backend/LineClient.h"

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

std::string chunked(size_t bytes)
{
    const size_t chunk = 64 * 1024;
    std::string out;
    out.reserve(bytes + bytes / chunk * 16 + 16);
    char size[32];
    for (size_t left = bytes; left > 0;) {
        const size_t n = std::min(chunk, left);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(n, 'a');
        out += "\r\n";
        left -= n;
    }
    return out + "0\r\n\r\n";
}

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
            + chunked(kBody);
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
        // The answer comes with the body still owed (the 100 MB are never sent).
        EXPECT_EQ(answerStatus(connection), c.status);
    }
}

// Slow clients that never finish their header hold no host: while 64 of them stay open on one
// host, a valid request on every host is answered.
TEST_F(HttpFramingTest, SlowClientsDoNotStarveAnyHost)
{
    const uint16_t hosts[] = { ports_.delivery, ports_.gateway, ports_.fieldTools, ports_.update, ports_.account,
        ports_.monitor, ports_.retailerPages, ports_.analyticsStrategy, ports_.analyticsData, ports_.control };
    for (const uint16_t slowHost : { ports_.delivery, ports_.account }) {
        std::vector<std::unique_ptr<LineClient>> slow;
        for (int i = 0; i < 64; ++i) {
            slow.push_back(std::make_unique<LineClient>(slowHost, kAnswerWaitMs));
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
    }
}

} // namespace
} // namespace backend::testing
