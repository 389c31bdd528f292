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
// Every host of the process shares one event-driven engine: one I/O context run by a small fixed
// pool of threads, which accepts, reads, answers and writes for every connection of every host,
// plain or TLS. A connection holds no thread while it waits for its client, so slow clients cost
// memory only, and that is bounded: a connection that has not sent its whole header within a few
// seconds is closed, and one client address holds at most `kConnectionsPerAddress` connections of a host (a new one
// past that replaces the address's oldest connection that is between requests). Handlers run on
// the engine's threads; they must be thread-safe and should not block for long. A scripted delay
// waits on a timer, not on a thread. `stop` closes the host's listener and connections and
// returns once none of its handlers runs any longer.

#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
struct Request;
} // namespace httplib

namespace backend {

class FaultTable;
class RequestLog;

namespace detail {
// Defined with the engine in ServiceHost.cpp.
struct ServiceHostCore;
struct ServiceHostEngine;
} // namespace detail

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
    void setRequestFilter(RequestFilter filter);
    // Lets multipart POST bodies through to the routes (refused 415 otherwise). Set before `start`.
    void acceptMultipart();
    // Words the HTTP layer's refusals (a head or body past its limit, broken framing) for a
    // service whose clients read answers of their own shape; `status` is the refusal's status.
    // Set before `start`.
    using RefusalReply = std::function<HttpReply(int status)>;
    void setRefusalReply(RefusalReply reply);

    // The most connections one client address holds open on this host. The phone's URL loader
    // opens a connection for each request it has in flight (a list's pictures load together), so
    // the share is set above what one phone uses at once.
    static constexpr size_t kConnectionsPerAddress = 32;

    // Binds 127.0.0.1:`port` (0 picks a free one) and starts serving.
    std::optional<BackendError> start(uint16_t port);
    uint16_t port() const { return port_; }
    const std::string& name() const { return name_; }
    void stop();

private:
    std::string name_;
    // The routes, limits, listener and connections; shared with the connections, which may end a
    // moment after `stop` returns.
    std::shared_ptr<detail::ServiceHostCore> core_;
    uint16_t port_ = 0;
    // Held while the host is started; the last host to stop ends the engine's threads.
    std::shared_ptr<detail::ServiceHostEngine> engine_;
};

} // namespace backend
