#pragma once

// A cpp-httplib server on a free loopback port for the URL-loading tests, plain or TLS. It records
// every request it receives and serves a few fixed routes:
//
//   /echo         200, {"ok":true}, for any method
//   /status/500   500 with a JSON body
//   /large        200 with `largeBody()` (1 MiB of a repeating pattern)
//   /hold         waits until the test opens the gate, then 200 "late"
//   /stream       sends "first-chunk" at once, waits for the gate, then "second-chunk"
//   /cut          sends part of a chunked body, then drops the connection
//   /encoded      200 with "Content-Encoding: <as>": `gzippedBody()` for as=gzip, the bytes
//                 `rc4Body()` for as=rc4
//
// Handlers run on the server's own threads and block only on the gate, which `stop` opens.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
} // namespace httplib

namespace fieldlark::test {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> params;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;

    std::optional<std::string> header(const std::string& lowerCaseName) const;
    std::size_t headerCount(const std::string& lowerCaseName) const;
};

class LoopbackServer {
public:
    struct TLSFiles {
        std::string certificate;
        std::string key;
    };

    explicit LoopbackServer(std::optional<TLSFiles> tls = std::nullopt);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The text "inflated by the loader" as one gzip member, and bytes of an encoding no loader
    // knows.
    static std::string gzippedBody();
    static std::string rc4Body();

    int port() const { return port_; }
    std::string baseURL() const; // "http://127.0.0.1:<port>"

    // Requests received so far (a request counts as soon as its handler starts).
    std::size_t arrivals() const;
    std::vector<ReceivedRequest> requests() const;

    void openGate();
    void stop();

    static const std::string& largeBody();

private:
    void record(const ReceivedRequest& request);
    void waitForGate();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenReturned_ { false };
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable gateOpened_;
    bool gateOpen_ = false;
    std::vector<ReceivedRequest> requests_;
};

} // namespace fieldlark::test
