#include "tests/platform/net/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fieldlark::test {

namespace {

// Lower-cases each byte. The cast to unsigned char keeps bytes above 0x7f from reaching
// std::tolower as negative values, for which its behaviour is undefined.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Copies what the tests inspect out of the httplib request, so the record stays valid after the
// handler returns. Header names are lowered so header() matches any casing the client sent. The
// multimaps keep repeated names, so two Cookie headers give headerCount("cookie") == 2.
ReceivedRequest snapshot(const httplib::Request& request)
{
    ReceivedRequest received;
    received.method = request.method;
    received.path = request.path;
    for (const auto& [name, value] : request.params)
        received.params.emplace(name, value);
    for (const auto& [name, value] : request.headers)
        received.headers.emplace(lowered(name), value);
    received.body = request.body;
    return received;
}

} // namespace

// Returns the value of one header with that name, or nullopt. The argument must already be lower
// case, because the keys were lowered when the request was recorded.
std::optional<std::string> ReceivedRequest::header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::size_t ReceivedRequest::headerCount(const std::string& lowerCaseName) const
{
    return headers.count(lowerCaseName);
}

LoopbackServer::LoopbackServer(std::optional<TLSFiles> tls)
{
    // An SSLServer loads the certificate and key files here; if either cannot be used, is_valid
    // below reports it.
    if (tls)
        server_ = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    if (!server_->is_valid()) {
        std::fprintf(stderr, "loopback server: invalid TLS setup\n");
        std::abort();
    }

    // Records before answering, so arrivals() already counts the request by the time the client
    // sees the reply.
    const auto echo = [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.set_content(R"({"ok":true})", "application/json; charset=utf-8");
    };
    server_->Get("/echo", echo);
    server_->Post("/echo", echo);
    server_->Put("/echo", echo);
    server_->Delete("/echo", echo);

    // Answers with the body it was sent, so a test can tell which reply went to which request.
    server_->Post("/mirror", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.set_content(request.body, "text/plain");
    });

    server_->Post("/status/500", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.status = 500;
        response.set_content(R"({"code":500,"msg":"服务器繁忙"})", "application/json; charset=utf-8");
    });
    server_->Get("/encoded", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        // An absent parameter gives an empty string. Any value other than gzip, the empty one
        // included, gets rc4Body, with that text sent as the Content-Encoding.
        const std::string as = request.get_param_value("as");
        response.set_header("Content-Encoding", as);
        response.set_content(as == "gzip" ? gzippedBody() : rc4Body(), "application/octet-stream");
    });
    server_->Get("/large", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.set_content(largeBody(), "application/octet-stream");
    });
    const auto hold = [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        // Blocks this server thread until openGate. The request is recorded first, so a test can
        // use arrivals() to wait until it is in flight.
        waitForGate();
        response.set_content("late", "text/plain");
    };
    server_->Get("/hold", hold);
    server_->Post("/hold", hold);
    server_->Get("/stream", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.set_chunked_content_provider("application/octet-stream",
            [this, step = 0](size_t, httplib::DataSink& sink) mutable {
                if (step == 0) {
                    ++step;
                    return sink.write("first-chunk", 11);
                }
                waitForGate();
                sink.write("second-chunk", 12);
                sink.done();
                return true;
            });
    });
    server_->Get("/cut", [this](const httplib::Request& request, httplib::Response& response) {
        record(snapshot(request));
        response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            sink.write("partial", 7);
            return false; // drops the connection mid-body
        });
    });

    // One request per connection: an idle kept-alive connection would hold `stop` for the
    // server's whole keep-alive time-out.
    server_->set_keep_alive_max_count(1);
    // Returns the port chosen, or a negative value when binding fails.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        std::fprintf(stderr, "loopback server: cannot bind\n");
        std::abort();
    }
    // The socket listens from here on; connections made before the accept loop starts wait in
    // its backlog.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Set once listen_after_bind returns for any reason, failure included, so the wait loop in
        // stop ends even if the accept loop never ran.
        listenReturned_ = true;
    });
}

LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::size_t LoopbackServer::arrivals() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::vector<ReceivedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::openGate()
{
    std::lock_guard lock(mutex_);
    gateOpen_ = true;
    gateOpened_.notify_all();
}

void LoopbackServer::stop()
{
    // Opened first so handlers blocked in waitForGate can finish before the server is stopped and
    // the thread joined. A second stop does nothing more, because after the join the thread is no
    // longer joinable.
    openGate();
    if (thread_.joinable()) {
        // httplib's stop does nothing before the accept loop has started, and the loop would then
        // never end; the start is a matter of the thread being scheduled.
        while (!server_->is_running() && !listenReturned_)
            std::this_thread::yield();
        server_->stop();
        thread_.join();
    }
}

const std::string& LoopbackServer::largeBody()
{
    static const std::string body = [] {
        std::string text;
        text.reserve(1 << 20);
        for (int i = 0; text.size() < (1u << 20); ++i)
            text += "line " + std::to_string(i) + " of the large body\n";
        text.resize(1 << 20);
        return text;
    }();
    return body;
}

void LoopbackServer::record(const ReceivedRequest& request)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

void LoopbackServer::waitForGate()
{
    std::unique_lock lock(mutex_);
    // The predicate covers a gate that opened before this wait began, and spurious wake-ups.
    gateOpened_.wait(lock, [this] { return gateOpen_; });
}

std::string LoopbackServer::gzippedBody()
{
    static const char bytes[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\xcc\x4b\xcb\x49\x2c\x49\x4d\x51\x48\xaa"
                                "\x54\x28\xc9\x48\x55\xc8\xc9\x4f\x4c\x49\x2d\x02\x00\x85\xc7\xe2\x9d\x16\x00\x00\x00";
    // sizeof counts the literal's closing NUL, hence the minus one. The explicit length also keeps
    // the zero bytes inside the data.
    return std::string(bytes, sizeof bytes - 1);
}

// The length 15 is passed because the bytes contain a zero, where the C-string constructor would
// stop.
std::string LoopbackServer::rc4Body() { return std::string("\x8e\x01\x00\xfa enciphered", 15); }

} // namespace fieldlark::test
