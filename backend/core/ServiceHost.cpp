#include "backend/core/ServiceHost.h"

#include "backend/control/FaultTable.h"
#include "backend/core/RequestLog.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace backend {
namespace {

// Marks a reply made by a scripted fault, so the library's error hook leaves it as it is.
constexpr const char* kFaultHeader = "X-Fieldlark-Fault";

int64_t wallNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HttpReply replyForLibraryStatus(int status)
{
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

// The HTTP library serves each connection on one thread from accept to close. A fixed pool lets as
// many slow clients as it has threads stop a host; this one starts a thread whenever no thread is
// free, up to `maxThreads`, and a thread idle for a moment ends, so a host at rest holds none.
class ElasticTaskQueue final : public httplib::TaskQueue {
public:
    explicit ElasticTaskQueue(size_t maxThreads)
        : maxThreads_(std::max<size_t>(1, maxThreads))
    {
    }
    ~ElasticTaskQueue() override { shutdown(); }

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ >= jobs_.size() || threads_ >= maxThreads_) {
            ready_.notify_one();
            return;
        }
        ++threads_;
        // Detached: `shutdown` waits until every thread has left `work`, which touches nothing of
        // the queue after its last unlock.
        std::thread([this] { work(); }).detach();
    }

    void shutdown() override
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        ready_.notify_all();
        gone_.wait(lock, [this] { return threads_ == 0; });
    }

private:
    static constexpr auto kIdleEnd = std::chrono::seconds(2);

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                const bool woken = ready_.wait_for(lock, kIdleEnd, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (!woken || (stopping_ && jobs_.empty()))
                    break;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        --threads_;
        gone_.notify_all();
    }

    const size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable gone_;
    std::deque<std::function<void()>> jobs_;
    size_t threads_ = 0;
    size_t idle_ = 0;
    bool stopping_ = false;
};

bool isDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 19
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

HttpReply framingError(const char* text) { return Envelope::error(ReplyCode::MalformedRequest, text, 400); }

} // namespace

std::string ServiceCall::header(const std::string& name) const { return request.get_header_value(name); }

bool ServiceCall::hasHeader(const std::string& name) const { return request.has_header(name); }

std::string ServiceCall::rawQuery() const
{
    const auto q = request.target.find('?');
    return q == std::string::npos ? std::string {} : request.target.substr(q + 1);
}

const std::string& ServiceCall::body() const { return request.body; }
const std::string& ServiceCall::path() const { return request.path; }
const std::string& ServiceCall::method() const { return request.method; }

ServiceHost::ServiceHost(std::string name, std::shared_ptr<RequestLog> log, std::shared_ptr<FaultTable> faults,
    size_t maxBodyBytes, std::optional<TlsFiles> tls)
    : name_(std::move(name))
    , log_(std::move(log))
    , faults_(std::move(faults))
    , maxBodyBytes_(maxBodyBytes)
{
    if (tls)
        server_ = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->privateKey.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(maxBodyBytes);
    server_->set_keep_alive_max_count(100);
    // Stopping a host waits for its idle kept-alive connections to time out (the library has no
    // way to cut them short), so the wait is kept short; a client reconnects on loopback at once.
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(std::chrono::seconds(10));
    server_->set_write_timeout(std::chrono::seconds(10));
    // A reply leaves in more than one write (headers, then a compressed body); without this the
    // later writes wait for the client's delayed acknowledgement, some 40 ms a reply on loopback.
    server_->set_tcp_nodelay(true);
    setWorkerThreads(kDefaultWorkerThreads);
    install();
}

ServiceHost::~ServiceHost() { stop(); }

void ServiceHost::setWorkerThreads(size_t count)
{
    server_->new_task_queue = [count] { return new ElasticTaskQueue(count); };
}

void ServiceHost::install()
{
    // The hooks and routes below capture `this`: the server they are installed on is owned by
    // this host and stopped (its thread joined) in `stop`, before the host goes.
    // Statuses the library produces by itself (unknown path, body too large, unreadable
    // request) get an envelope too, and are logged; replies of handlers and faults are left.
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty() || res.has_header(kFaultHeader))
                return httplib::Server::HandlerResponse::Unhandled;
            const HttpReply reply = replyForLibraryStatus(res.status);
            res.set_content(reply.body, reply.contentType.c_str());
            logRequest(req, res.status, reply.body, nlohmann::json::object(), "refused by the HTTP layer");
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Framing is judged on the header alone, before the library reads (or skips) any body.
    server_->set_pre_routing_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            const auto refusal = framingRefusal(req);
            if (!refusal)
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_header("Connection", "close");
            refuse(req, res, *refusal);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        const HttpReply reply = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
        res.status = 500;
        res.set_content(reply.body, reply.contentType.c_str());
        logRequest(req, 500, reply.body, nlohmann::json::object(), "exception in the HTTP layer");
    });
}

std::optional<HttpReply> ServiceHost::framingRefusal(const httplib::Request& req) const
{
    std::optional<std::string> length;
    const auto lengths = req.headers.equal_range("Content-Length");
    for (auto it = lengths.first; it != lengths.second; ++it) {
        if (!isDecimal(it->second))
            return framingError("请求长度无效");
        if (length && *length != it->second)
            return framingError("请求长度不一致");
        length = it->second;
    }
    const bool hasCoding = req.has_header("Transfer-Encoding");
    if (hasCoding && length)
        return framingError("请求长度与分块传输不能同时出现");
    if (hasCoding
        && (req.get_header_value_count("Transfer-Encoding") != 1
            || !equalsIgnoringCase(req.get_header_value("Transfer-Encoding"), "chunked")))
        return framingError("不支持的传输编码");
    if (length && std::stoull(*length) > maxBodyBytes_)
        return replyForLibraryStatus(413);
    const bool hasBody = hasCoding || (length && *length != "0");
    if (!hasBody)
        return std::nullopt;
    // A body that no handler will read is refused before it is read.
    const bool posted = req.method == "POST"
        && std::any_of(postPatterns_.begin(), postPatterns_.end(),
            [&](const std::regex& pattern) { return std::regex_match(req.path, pattern); });
    if (!posted && hasCoding)
        return replyForLibraryStatus(req.method == "POST" ? 404 : 400);
    return std::nullopt;
}

void ServiceHost::get(const std::string& pattern, Handler handler)
{
    server_->Get(pattern, [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        serve(handler, req, &res);
    });
}

void ServiceHost::post(const std::string& pattern, Handler handler)
{
    // The body is read through a content reader rather than by the library: its own reading
    // refuses every form-encoded body past 8 KiB, whatever the payload limit, and the phone's URL
    // loader sends crash reports (whose call stacks run longer) form-encoded. The body limit
    // is counted here as the body arrives, chunked or not. No service here takes multipart bodies.
    postPatterns_.emplace_back(pattern);
    server_->Post(pattern,
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
            httplib::Request full = req;
            if (req.is_multipart_form_data()) {
                refuse(full, res, Envelope::error(ReplyCode::UnsupportedContent, "不支持的请求格式", 415));
                return;
            }
            bool tooLarge = false;
            const bool complete = reader([&](const char* data, size_t length) {
                if (full.body.size() + length > maxBodyBytes_) {
                    tooLarge = true;
                    return false;
                }
                full.body.append(data, length);
                return true;
            });
            if (tooLarge) {
                full.body.clear();
                res.set_header("Connection", "close");
                refuse(full, res, replyForLibraryStatus(413));
                return;
            }
            if (!complete) {
                refuse(full, res, replyForLibraryStatus(res.status >= 400 ? res.status : 400));
                return;
            }
            serve(handler, full, &res);
        });
}

void ServiceHost::refuse(const httplib::Request& req, httplib::Response& res, const HttpReply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
    logRequest(req, reply.status, reply.body, nlohmann::json::object(), "refused by the HTTP layer");
}

void ServiceHost::del(const std::string& pattern, Handler handler)
{
    server_->Delete(pattern, [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        serve(handler, req, &res);
    });
}

void ServiceHost::any(const std::string& pattern, Handler handler)
{
    get(pattern, handler);
    post(pattern, std::move(handler));
}

void ServiceHost::serve(const Handler& handler, const httplib::Request& req, void* resPtr)
{
    auto& res = *static_cast<httplib::Response*>(resPtr);
    ServiceCall call { req, nlohmann::json::object(), {} };
    if (requestFilter_) {
        if (const std::optional<HttpReply> refusal = requestFilter_(call))
            return refuse(req, res, *refusal);
    }
    if (faults_) {
        if (auto fault = faults_->take(req.method, req.path, name_)) {
            if (fault->delayMs > 0)
                faults_->sleepFor(fault->delayMs);
            if (fault->answers()) {
                const std::string note = "fault " + std::to_string(fault->id);
                res.set_header(kFaultHeader, std::to_string(fault->id));
                if (fault->drop) {
                    // The library has no way to close without a status line, so the connection
                    // ends right after the headers, before the promised body: a broken transfer.
                    res.status = fault->status.value_or(200);
                    res.set_content_provider(64, "application/json",
                        [](size_t, size_t, httplib::DataSink&) { return false; });
                    logRequest(req, res.status, {}, {}, note + ": connection dropped");
                    return;
                }
                res.status = fault->status.value_or(200);
                std::string body;
                std::string type = fault->contentType;
                if (fault->envelope) {
                    body = Envelope::dump(*fault->envelope);
                    type = "application/json;charset=UTF-8";
                } else if (fault->body) {
                    body = *fault->body;
                }
                res.set_content(body, type.c_str());
                logRequest(req, res.status, body, {}, note);
                return;
            }
        }
    }
    HttpReply reply;
    try {
        reply = handler(call);
    } catch (const std::exception& e) {
        reply = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
        call.note = std::string("handler threw: ") + e.what();
    } catch (...) {
        reply = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
        call.note = "handler threw a non-standard exception";
    }
    if (reply.status >= 400 && reply.body.empty())
        reply = replyForLibraryStatus(reply.status);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    res.set_content(reply.body, reply.contentType.c_str());
    const bool binary
        = reply.contentType.rfind("image/", 0) == 0 || reply.contentType.rfind("application/octet-stream", 0) == 0;
    logRequest(req, reply.status, binary ? "<" + std::to_string(reply.body.size()) + " bytes>" : reply.body,
        std::move(call.decoded), std::move(call.note));
}

void ServiceHost::logRequest(const httplib::Request& req, int status, const std::string& responseBody,
    nlohmann::json decoded, std::string note)
{
    if (!log_)
        return;
    RequestLogEntry entry;
    entry.atMs = wallNowMs();
    entry.service = name_;
    entry.method = req.method;
    entry.path = req.path;
    entry.target = req.target;
    for (const auto& [key, value] : req.headers)
        entry.headers.emplace_back(key, value);
    entry.rawBody = req.body;
    entry.decoded = std::move(decoded);
    entry.status = status;
    entry.responseBody = responseBody;
    entry.note = std::move(note);
    log_->add(std::move(entry));
}

std::optional<BackendError> ServiceHost::start(uint16_t port)
{
    if (started_)
        return BackendError { name_ + " already started" };
    int bound = 0;
    if (port == 0) {
        bound = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
        bound = port;
    }
    if (bound <= 0)
        return BackendError { name_ + ": cannot listen on 127.0.0.1:" + std::to_string(port) };
    if (auto* ssl = dynamic_cast<httplib::SSLServer*>(server_.get()); ssl && !ssl->is_valid())
        return BackendError { name_ + ": TLS certificate or key not usable" };
    port_ = static_cast<uint16_t>(bound);
    started_ = true;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // `stop` only reaches a server that is already running, so wait until it is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::nullopt;
}

void ServiceHost::stop()
{
    if (!started_)
        return;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    started_ = false;
}

} // namespace backend
