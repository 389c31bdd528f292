#pragma once

// One HTTP (or HTTPS) listener on 127.0.0.1 carrying one or more of the services, with what every
// service needs around its handlers: scripted faults, the request log, a body limit, and the rule
// that nothing thrown in a handler escapes: it becomes an error envelope.
//
// Handlers run on the HTTP library's worker threads; they must be thread-safe. The host owns its
// listening thread and joins it in `stop`.

#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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

    // Each open connection holds one of the host's threads while it is kept alive, so a host that
    // serves pictures next to its calls needs more threads than a phone opens connections, or a
    // call waits behind idle picture connections. Takes effect at `start`.
    void setWorkerThreads(size_t count);

    // Binds 127.0.0.1:`port` (0 picks a free one) and starts serving.
    std::optional<BackendError> start(uint16_t port);
    uint16_t port() const { return port_; }
    const std::string& name() const { return name_; }
    void stop();

private:
    void install();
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
    uint16_t port_ = 0;
    bool started_ = false;
};

} // namespace backend
