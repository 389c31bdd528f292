#pragma once

// A cpp-httplib server on a free loopback port for the web view tests. It records the requests it
// receives and serves:
//
//   /page          200, an HTML page titled "Hello & welcome" (written with a character reference)
//   /other         200, an HTML page titled "Other"
//   /picture.png   200, a 40 x 20 PNG picture
//   /hold          waits until the test opens the gate, then 200 "<title>Late</title>"
//   /set-cookie    200, setting "session=abc" (path /) and "lang=zh" (path /, one hour)
//   /echo-cookie   200, the request's Cookie field as the body
//   /redirect      302 to /page
//
// Handlers run on the server's threads and block only on the gate, which `stop` opens.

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

struct ServedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case

    std::optional<std::string> header(const std::string& lowerCaseName) const;
};

class WebPageServer {
public:
    WebPageServer();
    ~WebPageServer();
    WebPageServer(const WebPageServer&) = delete;
    WebPageServer& operator=(const WebPageServer&) = delete;

    std::string url(const std::string& path) const; // "http://127.0.0.1:<port><path>"

    std::vector<ServedRequest> requests() const;
    std::size_t arrivals() const;

    void openGate();
    // Holds later "/hold" requests again (those already let through are answered).
    void closeGate();
    void stop();

    // A loopback port nothing listens on (bound and released at once).
    static int unusedPort();

private:
    void record(ServedRequest request);
    void waitForGate();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable gateOpened_;
    bool gateOpen_ = false;
    std::vector<ServedRequest> requests_;
};

} // namespace fieldlark::test
