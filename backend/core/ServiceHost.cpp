/*
 * Runs HTTP services on the loopback interface over a shared asio engine. ServiceHost gathers
 * routes and settings into a ServiceHostCore, whose accept loop, admission, framing checks and
 * logging are held by shared ownership, so callbacks can outlive the call that started them. A
 * running count under the core's mutex tracks the accept loop and every admitted connection. stop
 * marks the core as stopping, closes the acceptor and the connections, and waits for that count to
 * reach zero before releasing the engine. start refuses a host that is already running.
 */
#include "backend/core/ServiceHost.h"

#include "backend/core/RequestLog.h"
#include "backend/core/ServiceHostCore.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace backend {
namespace {

using detail::Connection;
using detail::ErrorCode;
using detail::replyForStatus;
using detail::ServiceHostCore;
using detail::ServiceHostEngine;
using detail::tcp;
namespace net = boost::asio;

// Log times use the system clock directly, so moving the business clock never moves them.
int64_t wallNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HttpReply framingError(const char* text) { return Envelope::error(ReplyCode::MalformedRequest, text, 400); }

bool isDecimal(const std::string& text)
{
    // At most 19 digits, so std::stoull on such a value can never overflow 64 bits.
    return !text.empty() && text.size() <= 19
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        // Casting to unsigned char keeps std::tolower defined for bytes above 0x7F.
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

namespace detail {

HttpReply replyForStatus(int status)
{
    // Each error reply carries the HTTP status as well as a code in the body; 414 and 431 share
    // one message.
    switch (status) {
    case 404:
        return Envelope::error(ReplyCode::UnknownCall, "接口不存在", 404);
    case 405:
        return Envelope::error(ReplyCode::UnknownCall, "请求方式不支持", 405);
    case 413:
        return Envelope::error(ReplyCode::BodyTooLarge, "请求内容过大", 413);
    case 414:
    case 431:
        return Envelope::error(ReplyCode::MalformedRequest, "请求地址或头部过长", status);
    default:
        return Envelope::error(ReplyCode::MalformedRequest, "请求格式错误", status);
    }
}

std::shared_ptr<ServiceHostEngine> ServiceHostEngine::acquire()
{
    // Program-wide on purpose: one engine for every host, whichever object started them.
    static std::mutex mutex;
    static std::weak_ptr<ServiceHostEngine> current;
    std::lock_guard lock(mutex);
    // While any host holds the engine it is shared; after the last holder releases it, the next
    // acquire makes a new one.
    if (auto engine = current.lock())
        return engine;
    auto engine = std::make_shared<ServiceHostEngine>();
    current = engine;
    return engine;
}

} // namespace detail

const ServiceHostCore::Route* ServiceHostCore::route(httplib::Request& req) const
{
    // HEAD is routed like GET, and regex_match writes its captures into req.matches for the
    // handler.
    const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
    // Routes are tried in the order they were registered, and the first match wins.
    for (const auto& candidate : routes)
        if (candidate.method == method && std::regex_match(req.path, req.matches, candidate.pattern))
            return &candidate;
    return nullptr;
}

std::optional<HttpReply> ServiceHostCore::framingRefusal(const httplib::Request& req) const
{
    std::optional<std::string> length;
    // Every Content-Length value must be plain decimal and all of them must agree, or the end of
    // the body would be ambiguous.
    const auto lengths = req.headers.equal_range("Content-Length");
    for (auto it = lengths.first; it != lengths.second; ++it) {
        if (!isDecimal(it->second))
            return framingError("请求长度无效");
        if (length && *length != it->second)
            return framingError("请求长度不一致");
        length = it->second;
    }
    const bool hasCoding = req.has_header("Transfer-Encoding");
    // A body framed both ways is refused rather than trusting either framing.
    if (hasCoding && length)
        return framingError("请求长度与分块传输不能同时出现");
    // Only a single coding that is exactly chunked, compared without regard to case, is accepted.
    if (hasCoding
        && (req.get_header_value_count("Transfer-Encoding") != 1
            || !equalsIgnoringCase(req.get_header_value("Transfer-Encoding"), "chunked")))
        return framingError("不支持的传输编码");
    // isDecimal's digit cap keeps stoull within range here.
    if (length && std::stoull(*length) > maxBodyBytes)
        return refusal(413);
    // A chunked body that no handler will read is refused before it is read.
    if (hasCoding && !bodyWanted(req))
        return replyForStatus(req.method == "POST" ? 404 : 400);
    return std::nullopt;
}

bool ServiceHostCore::bodyWanted(const httplib::Request& req) const
{
    // Unlike route, this match leaves req.matches alone, so it works on a const request.
    return req.method == "POST" && std::any_of(routes.begin(), routes.end(), [&](const Route& candidate) {
        return candidate.method == "POST" && std::regex_match(req.path, candidate.pattern);
    });
}

void ServiceHostCore::logRequest(const httplib::Request& req, int status, const std::string& responseBody,
    nlohmann::json decoded, std::string note) const
{
    if (!log)
        return;
    RequestLogEntry entry;
    entry.atMs = wallNowMs();
    entry.service = name;
    entry.method = req.method;
    entry.path = req.path;
    entry.target = req.target;
    for (const auto& [key, value] : req.headers)
        entry.headers.emplace_back(key, value);
    // Only what the log keeps is copied: an upload's body can be megabytes.
    entry.rawBody = req.body.substr(0, RequestLog::kMaxStoredBody);
    entry.decoded = std::move(decoded);
    entry.status = status;
    entry.responseBody = responseBody.substr(0, RequestLog::kMaxStoredBody);
    entry.note = std::move(note);
    log->add(std::move(entry));
}

std::optional<uint64_t> ServiceHostCore::admit(const std::string& address)
{
    // Declared before the lock: the last reference to a connection may go here, and its end
    // takes the lock.
    std::vector<std::shared_ptr<Connection>> held;
    std::lock_guard lock(mutex);
    if (stopping)
        return std::nullopt;
    // Oldest first, as the map orders them by id.
    std::vector<Entry*> counted;
    // Evicted entries no longer count, even before their connection has ended.
    for (auto& [id, entry] : connections) {
        if (entry.address == address && !entry.evicted)
            counted.push_back(&entry);
    }
    // At the limit, room is made by closing the oldest connection of this address that sits
    // between requests. Entries not yet adopted or already gone are skipped, and if none is idle
    // the new connection is refused.
    if (counted.size() >= ServiceHost::kConnectionsPerAddress) {
        bool madeRoom = false;
        for (Entry* entry : counted) {
            auto open = entry->connection.lock();
            if (!open)
                continue;
            // Each connection looked at is kept referenced until return, whether or not it is
            // evicted.
            held.push_back(std::move(open));
            if (held.back()->isBetweenRequests()) {
                entry->evicted = true;
                held.back()->close();
                madeRoom = true;
                break;
            }
        }
        if (!madeRoom)
            return std::nullopt;
    }
    const uint64_t id = nextId++;
    // The entry has no connection until adopt fills it in, but it counts toward its address
    // meanwhile.
    connections[id] = Entry { address, {} };
    // Each admitted id adds to running, and leave takes it off again.
    ++running;
    return id;
}

void ServiceHostCore::adopt(uint64_t id, const std::shared_ptr<Connection>& connection)
{
    std::lock_guard lock(mutex);
    if (auto it = connections.find(id); it != connections.end())
        it->second.connection = connection;
    // A connection admitted before stop but adopted after stop collected the open ones would not
    // be closed by stop, so it is closed here.
    if (stopping)
        connection->close();
}

void ServiceHostCore::leave(uint64_t id)
{
    std::lock_guard lock(mutex);
    connections.erase(id);
    --running;
    // Wakes stop, which waits for running to reach zero.
    idle.notify_all();
}

void ServiceHostCore::accept()
{
    acceptor->async_accept(net::make_strand(*io), [self = shared_from_this()](ErrorCode ec, tcp::socket socket) {
        // Once stop has closed the acceptor the loop ends; leave(0) gives back the running count
        // that start took for the loop.
        if (ec == net::error::operation_aborted || !self->acceptor->is_open())
            return self->leave(0);
        if (ec) {
            // Out of descriptors or the like: try again in a moment rather than spin.
            self->acceptPause->expires_after(std::chrono::milliseconds(100));
            // The pause also ends the loop if stop has closed the acceptor meanwhile; stop's
            // cancel runs this handler at once.
            return self->acceptPause->async_wait([self](ErrorCode) {
                if (!self->acceptor->is_open())
                    return self->leave(0);
                self->accept();
            });
        }
        // Re-armed after each accepted socket, so one accept is outstanding at a time.
        self->acceptOne(std::move(socket));
        self->accept();
    });
}

std::string ServiceCall::header(const std::string& name) const { return request.get_header_value(name); }

bool ServiceCall::hasHeader(const std::string& name) const { return request.has_header(name); }

std::string ServiceCall::rawQuery() const
{
    const auto q = request.target.find('?');
    // Everything after the first '?', still percent-encoded; empty when there is no '?'.
    return q == std::string::npos ? std::string {} : request.target.substr(q + 1);
}

const std::string& ServiceCall::body() const { return request.body; }
const std::string& ServiceCall::path() const { return request.path; }
const std::string& ServiceCall::method() const { return request.method; }

ServiceHost::ServiceHost(std::string name, std::shared_ptr<RequestLog> log, std::shared_ptr<FaultTable> faults,
    size_t maxBodyBytes, std::optional<TlsFiles> tls)
    : name_(name)
    , core_(std::make_shared<ServiceHostCore>())
{
    // name_ was copied in the initializer list, so name can be moved here.
    core_->name = std::move(name);
    core_->log = std::move(log);
    core_->faults = std::move(faults);
    core_->maxBodyBytes = maxBodyBytes;
    if (tls) {
        core_->tls.emplace(net::ssl::context::tls_server);
        ErrorCode ec;
        core_->tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2
                | net::ssl::context::no_sslv3,
            ec);
        core_->tls->use_certificate_chain_file(tls->certificate.string(), ec);
        // The key is loaded only when the certificate loaded; start refuses to run while tlsUsable
        // is false.
        if (!ec)
            core_->tls->use_private_key_file(tls->privateKey.string(), net::ssl::context::pem, ec);
        core_->tlsUsable = !ec;
    }
}

ServiceHost::~ServiceHost() { stop(); }

void ServiceHost::setRequestFilter(RequestFilter filter) { core_->requestFilter = std::move(filter); }

void ServiceHost::acceptMultipart() { core_->acceptsMultipart = true; }

void ServiceHost::setRefusalReply(RefusalReply reply) { core_->refusalReply = std::move(reply); }

void ServiceHost::get(const std::string& pattern, Handler handler)
{
    core_->routes.push_back({ "GET", std::regex(pattern), std::move(handler) });
}

void ServiceHost::post(const std::string& pattern, Handler handler)
{
    core_->routes.push_back({ "POST", std::regex(pattern), std::move(handler) });
}

void ServiceHost::del(const std::string& pattern, Handler handler)
{
    core_->routes.push_back({ "DELETE", std::regex(pattern), std::move(handler) });
}

void ServiceHost::any(const std::string& pattern, Handler handler)
{
    get(pattern, handler);
    post(pattern, std::move(handler));
}

std::optional<BackendError> ServiceHost::start(uint16_t port)
{
    if (engine_)
        return BackendError { name_ + " already started" };
    if (!core_->tlsUsable)
        return BackendError { name_ + ": TLS certificate or key not usable" };
    auto engine = ServiceHostEngine::acquire();
    auto strand = net::make_strand(engine->io);
    tcp::acceptor acceptor(strand);
    ErrorCode ec;
    // Only the loopback address is bound; a port of 0 lets the system choose, and local_endpoint
    // below reads back the port chosen.
    const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(endpoint.protocol(), ec);
    // Each step runs only after the one before succeeded; address reuse lets a restart bind a port
    // still in TIME_WAIT.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return BackendError { name_ + ": cannot listen on 127.0.0.1:" + std::to_string(port) };
    port_ = acceptor.local_endpoint(ec).port();
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = false;
        // Counts the accept loop itself, so stop waits for the loop to end as well as for the
        // connections.
        ++core_->running;
    }
    core_->io = &engine->io;
    core_->acceptStrand.emplace(strand);
    core_->acceptPause.emplace(strand);
    core_->acceptor.emplace(std::move(acceptor));
    engine_ = std::move(engine);
    // The loop starts on the acceptor's strand, where stop later closes the acceptor, so the two
    // never run at once.
    net::post(*core_->acceptStrand, [core = core_] { core->accept(); });
    return std::nullopt;
}

void ServiceHost::stop()
{
    if (!engine_)
        return;
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(core_->mutex);
        // From here on admit refuses new connections and adopt closes late arrivals.
        core_->stopping = true;
        for (const auto& [id, entry] : core_->connections)
            if (auto connection = entry.connection.lock())
                open.push_back(std::move(connection));
    }
    // Closing on the strand keeps the close from racing with an accept handler that is using the
    // acceptor.
    net::post(*core_->acceptStrand, [core = core_] {
        ErrorCode ignored;
        core->acceptor->close(ignored);
        core->acceptPause->cancel();
    });
    // Closed after the lock is released, since ending a connection takes that same lock.
    for (const auto& connection : open)
        connection->close();
    // The references are dropped before the wait, so this thread keeps no connection alive while
    // it blocks.
    open.clear();
    {
        std::unique_lock lock(core_->mutex);
        // Returns once the accept loop and every admitted connection have called leave.
        core_->idle.wait(lock, [this] { return core_->running == 0; });
    }
    // Nothing runs on the acceptor any longer; it goes before the engine it belongs to.
    core_->acceptor.reset();
    core_->acceptPause.reset();
    core_->acceptStrand.reset();
    core_->io = nullptr;
    // Released last; the engine is shared, so it lives on while other hosts hold it.
    engine_.reset();
}

} // namespace backend
