#pragma once

// One HTTP (or HTTPS) listener on 127.0.0.1 carrying one or more of the services, with what every
// service needs around its handlers: scripted faults, the request log, a body limit, and the rule
// that nothing thrown in a handler escapes: it becomes an error envelope.
//
// Framing is checked before a body is read: conflicting lengths, or a transfer coding next to a
// length, are refused 400; a declared length past the limit is refused 413 at once; a chunked
// body is counted while it is read and refused 413 as soon as it passes the limit. Each refusal
// closes the connection, since what follows on it cannot be trusted to be a request.
//
// Handlers run on the host's worker threads; they must be thread-safe. The HTTP library serves a
// connection on one thread for its whole life, so the host starts a worker whenever none is free
// (up to a cap) and lets an idle one go after a moment: a few slow clients cannot hold every
// thread, and a host at rest holds none but its listener. The host owns its listening thread and
// joins it in `stop`.

#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace backend {

class FaultTable;
class RequestLog;

// What a handler sees of one request, and where it leaves what it decoded for the log.
struct ServiceCall {
    const httplib::Request& request;
    nlohmann::json decoded = nlohmann::json::object();
    std::string note;

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The raw query text (after "?"), undecoded.
    std::string rawQuery() const;
    const std::string& body() const;
    const std::string& path() const;
    const std::string& method() const;
};

class ServiceHost {
public:
    using Handler = std::function<HttpReply(ServiceCall&)>;

    struct TlsFiles {
        std::filesystem::path certificate;
        std::filesystem::path privateKey;
    };

    // `log` and `faults` may be null (the control port has neither).
    ServiceHost(std::string name, std::shared_ptr<RequestLog> log, std::shared_ptr<FaultTable> faults,
        size_t maxBodyBytes, std::optional<TlsFiles> tls = std::nullopt);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void del(const std::string& pattern, Handler handler);
    // GET and POST alike.
    void any(const std::string& pattern, Handler handler);

    // Runs before every route (and every scripted fault): a reply it answers is sent instead and
    // the route does not run. Set before `start`.
    using RequestFilter = std::function<std::optional<HttpReply>(const ServiceCall&)>;
    void setRequestFilter(RequestFilter filter) { requestFilter_ = std::move(filter); }

    // The most connections served at once (each holds a worker thread while it is open). Takes
    // effect at `start`.
    void setWorkerThreads(size_t count);
    static constexpr size_t kDefaultWorkerThreads = 128;

    // Binds 127.0.0.1:`port` (0 picks a free one) and starts serving.
    std::optional<BackendError> start(uint16_t port);
    uint16_t port() const { return port_; }
    const std::string& name() const { return name_; }
    void stop();

private:
    void install();
    std::optional<HttpReply> framingRefusal(const httplib::Request& req) const;
    void serve(const Handler& handler, const httplib::Request& req, void* res);
    void refuse(const httplib::Request& req, httplib::Response& res, const HttpReply& reply);
    void logRequest(const httplib::Request& req, int status, const std::string& responseBody, nlohmann::json decoded,
        std::string note);

    std::string name_;
    std::shared_ptr<RequestLog> log_;
    std::shared_ptr<FaultTable> faults_;
    RequestFilter requestFilter_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    size_t maxBodyBytes_ = 0;
    // What `post` routes match, so that a body no route will read is refused before it is read.
    std::vector<std::regex> postPatterns_;
    uint16_t port_ = 0;
    bool started_ = false;
};

} // namespace backend
