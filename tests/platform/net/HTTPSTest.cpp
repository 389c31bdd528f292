#include "harness/HangGuard.h"
#include "tests/platform/net/NetTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;
using namespace fieldlark::test;

namespace {

namespace fs = std::filesystem;

// A certificate authority of the test's own, a server certificate it issued for the account
// service's configured name (and 127.0.0.1), and a second, unrelated authority.
class HTTPSTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder name carries the process id, so runs in separate processes use separate
        // folders.
        directory() = fs::temp_directory_path() / ("fieldlark-net-tls-" + std::to_string(getpid()));
        fs::create_directories(directory());
        std::ofstream(directory() / "server.ext")
            << "subjectAltName=DNS:account.fieldlark.test,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        const std::string dir = directory().string();
        // Flags shared by the key-making commands: a new P-256 elliptic-curve key, written
        // unencrypted.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string commands[] = {
            "openssl req -x509" + ec + " -keyout " + dir + "/ca.key -out " + dir
                + "/ca.pem -days 2 -subj /CN=Fieldlark-Test-CA -addext basicConstraints=critical,CA:TRUE"
                + " -addext keyUsage=critical,keyCertSign,cRLSign",
            "openssl req" + ec + " -keyout " + dir + "/server.key -out " + dir
                + "/server.csr -subj /CN=account.fieldlark.test",
            "openssl x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir
                + "/ca.key -CAcreateserial -out " + dir + "/server.pem -days 2 -extfile " + dir + "/server.ext",
            "openssl req -x509" + ec + " -keyout " + dir + "/other.key -out " + dir
                + "/other-ca.pem -days 2 -subj /CN=Unrelated-CA -addext basicConstraints=critical,CA:TRUE",
        };
        // Each command must exit with 0; its output is discarded and the command text is shown on
        // failure.
        for (const auto& command : commands)
            ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        // Removal errors are ignored.
        fs::remove_all(directory(), ignored);
    }

    static fs::path& directory()
    {
        // Function-local static shared by suite setup, suite teardown and the tests.
        static fs::path path;
        return path;
    }

    void SetUp() override
    {
        // The run loop and host map are reset first so nothing from an earlier test carries over.
        RunLoop::main().resetForTesting();
        NetworkHostMap::shared().resetForTesting();
        server = std::make_unique<LoopbackServer>(
            LoopbackServer::TLSFiles { (directory() / "server.pem").string(), (directory() / "server.key").string() });
        // Connections to the host on port 443 go to the loopback server's port, while the request
        // still carries the host name, as the Host header check shows.
        NetworkHostMap::shared().mapHost("account.fieldlark.test", 443, server->port());
    }

    void TearDown() override
    {
        server->stop();
        // Drains main-queue deliveries before the host map is reset.
        fieldlark::test::runUntil([] { return NSOperationQueue::mainQueue()->operationCount() == 0; });
        NetworkHostMap::shared().resetForTesting();
    }

    std::unique_ptr<LoopbackServer> server;
};

TEST_F(HTTPSTest, ServerIsTrustedOnlyThroughTheConfiguredAuthority)
{
    const struct {
        const char* name;
        std::string trusted; // empty: the system's store
        long expectedError; // 0: none
    } cases[] = {
        { "the authority that issued it", (directory() / "ca.pem").string(), 0 },
        { "an unrelated authority", (directory() / "other-ca.pem").string(), NSURLErrorServerCertificateUntrusted },
        { "the system's store", "", NSURLErrorServerCertificateUntrusted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty path selects the system's store.
        NetworkHostMap::shared().setTrustedCertificateFile(c.trusted);
        auto request = requestFor("https://account.fieldlark.test/echo");
        request->setHTTPMethod("POST");
        request->setHTTPBody("AAEAAQ==");
        // Arrivals are counted before the case, since one server serves every case of the test.
        const std::size_t before = server->arrivals();
        auto completion = std::make_shared<Completion>();
        mainQueueSession()->dataTaskWithRequest(request, recordInto(completion))->resume();
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return completion->calls > 0; }));

        if (!c.expectedError) {
            ASSERT_FALSE(completion->error) << completion->error->description();
            EXPECT_EQ(completion->data, R"({"ok":true})");
            ASSERT_EQ(server->arrivals(), before + 1);
            EXPECT_EQ(server->requests().back().header("host"), "account.fieldlark.test");
            EXPECT_EQ(server->requests().back().body, "AAEAAQ==");
        } else {
            ASSERT_TRUE(completion->error);
            EXPECT_EQ(completion->error->code(), c.expectedError);
            // The error text names the host in curly quotes.
            EXPECT_NE(completion->error->localizedDescription().find("\u201Caccount.fieldlark.test\u201D"),
                std::string::npos);
            EXPECT_EQ(server->arrivals(), before) << "a request went to an untrusted server";
        }
    }
}

} // namespace
