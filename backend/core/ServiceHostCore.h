#pragma once

// The inside of `ServiceHost`, shared by its two sources: ServiceHost.cpp (routes, framing rules,
// the request log, the listener and the registry of connections) and ServiceHostConnection.cpp
// (one client connection, on Boost.Beast). Only those two include it: it brings in Boost.Asio.

#include "backend/core/ServiceHost.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace backend::detail {

namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// The engine's threads: enough that a handler busy with the database or a large upload does not
// hold up the other hosts, few enough for the back-end's thread budget.
constexpr size_t kEngineThreads = 4;

// The envelope of a status the HTTP layer answers by itself.
HttpReply replyForStatus(int status);

// One I/O context and its threads, shared by every host of the process while any is started.
// Only hosts hold it, and a host is never destroyed on one of the engine's threads, so the last
// reference never goes on a thread the destructor would have to join.
struct ServiceHostEngine {
    ServiceHostEngine()
        : guard(net::make_work_guard(io))
    {
        for (size_t i = 0; i < kEngineThreads; ++i)
            threads.emplace_back([this] { io.run(); });
    }
    ~ServiceHostEngine()
    {
        guard.reset();
        io.stop();
        for (auto& thread : threads)
            thread.join();
    }
    ServiceHostEngine(const ServiceHostEngine&) = delete;
    ServiceHostEngine& operator=(const ServiceHostEngine&) = delete;

    // The running engine, or a new one.
    static std::shared_ptr<ServiceHostEngine> acquire();

    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> guard;
    std::vector<std::thread> threads;
};

// What the host's registry sees of a connection.
class Connection {
public:
    virtual ~Connection() = default;
    // Ends the connection from any thread; its pending work completes with an error.
    virtual void close() = 0;
    bool isBetweenRequests() const { return !busy_.load(); }

protected:
    std::atomic<bool> busy_ { false };
};

struct ServiceHostCore : std::enable_shared_from_this<ServiceHostCore> {
    struct Route {
        std::string method;
        std::regex pattern;
        ServiceHost::Handler handler;
    };

    std::string name;
    std::shared_ptr<RequestLog> log;
    std::shared_ptr<FaultTable> faults;
    ServiceHost::RequestFilter requestFilter;
    // Multipart bodies reach the routes only on a host that takes uploads.
    bool acceptsMultipart = false;
    // The host's own wording of the HTTP layer's refusals; none: the common envelope.
    ServiceHost::RefusalReply refusalReply;
    HttpReply refusal(int status) const { return refusalReply ? refusalReply(status) : replyForStatus(status); }
    size_t maxBodyBytes = 0;
    std::vector<Route> routes;
    std::optional<net::ssl::context> tls;
    bool tlsUsable = true;

    // Set at `start`, cleared at `stop`; touched only on the acceptor's strand after `start`.
    net::io_context* io = nullptr;
    std::optional<net::strand<net::io_context::executor_type>> acceptStrand;
    std::optional<tcp::acceptor> acceptor;
    // Spaces out attempts to accept after an error.
    std::optional<net::steady_timer> acceptPause;

    // The open connections, oldest first, with their client address; and how many things (the
    // accepting loop and each connection) are still running, which `stop` waits to reach zero.
    std::mutex mutex;
    std::condition_variable idle;
    struct Entry {
        std::string address;
        std::weak_ptr<Connection> connection;
        // Closed to make room for a newer one: its end may still be on its way, and meanwhile it
        // neither counts towards its address's share nor is closed a second time.
        bool evicted = false;
    };
    std::map<uint64_t, Entry> connections;
    uint64_t nextId = 1;
    size_t running = 0;
    bool stopping = false;

    const Route* route(httplib::Request& req) const;
    std::optional<HttpReply> framingRefusal(const httplib::Request& req) const;
    bool bodyWanted(const httplib::Request& req) const;
    void logRequest(const httplib::Request& req, int status, const std::string& responseBody, nlohmann::json decoded,
        std::string note) const;

    // Registers a connection from `address`; false when the address already holds its share and
    // none of its connections is between requests to make room.
    std::optional<uint64_t> admit(const std::string& address);
    void adopt(uint64_t id, const std::shared_ptr<Connection>& connection);
    void leave(uint64_t id);
    void accept();
    void acceptOne(tcp::socket socket);
};

} // namespace backend::detail
