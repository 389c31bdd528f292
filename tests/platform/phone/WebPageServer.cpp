#include "tests/platform/phone/WebPageServer.h"

#include "platform/device/PNGImageCodec.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fieldlark::test {

namespace {

ServedRequest servedSnapshot(const httplib::Request& request)
{
    ServedRequest served;
    served.method = request.method;
    served.path = request.path;
    for (const auto& [name, value] : request.headers) {
        std::string lowered = name;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
            [](unsigned char c) { return std::tolower(c); });
        served.headers[lowered] = value;
    }
    return served;
}

} // namespace

std::optional<std::string> ServedRequest::header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

WebPageServer::WebPageServer()
    : server_(std::make_unique<httplib::Server>())
{
    server_->Get("/page", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        response.set_content("<html><head><TITLE>\n  Hello &amp; welcome </TITLE></head><body><a href=\"/other\">o</a>"
                             "</body></html>",
            "text/html; charset=utf-8");
    });
    server_->Get("/other", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        response.set_content("<html><head><title>Other</title></head></html>", "text/html; charset=utf-8");
    });
    server_->Get("/picture.png", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        const auto png = platform::PNGImageCodec::encode(platform::Bitmap(40, 20, { 200, 40, 40, 255 }));
        response.set_content(png.hasValue() ? png.value() : std::string(), "image/png");
    });
    server_->Get("/hold", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        waitForGate();
        response.set_content("<title>Late</title>", "text/html");
    });
    server_->Get("/set-cookie", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        response.set_header("Set-Cookie", "session=abc; Path=/; HttpOnly");
        response.set_header("Set-Cookie", "lang=zh; Path=/; Max-Age=3600");
        response.set_content("<title>Cookies</title>", "text/html");
    });
    server_->Get("/echo-cookie", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    server_->Get("/redirect", [this](const httplib::Request& request, httplib::Response& response) {
        record(servedSnapshot(request));
        response.set_redirect("/page");
    });

    // One request per connection, so stopping never waits for an idle keep-alive connection.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        std::fprintf(stderr, "web page server: cannot bind a loopback port\n");
        std::abort();
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket listens already; waiting for the accept loop keeps `stop` from racing its start.
    while (!server_->is_running())
        std::this_thread::yield();
}

WebPageServer::~WebPageServer() { stop(); }

std::string WebPageServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ServedRequest> WebPageServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t WebPageServer::arrivals() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void WebPageServer::openGate()
{
    {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
    }
    gateOpened_.notify_all();
}

void WebPageServer::closeGate()
{
    std::lock_guard lock(mutex_);
    gateOpen_ = false;
}

void WebPageServer::stop()
{
    openGate();
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

int WebPageServer::unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void WebPageServer::record(ServedRequest request)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

void WebPageServer::waitForGate()
{
    std::unique_lock lock(mutex_);
    gateOpened_.wait(lock, [this] { return gateOpen_; });
}

} // namespace fieldlark::test
