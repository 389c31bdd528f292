#include "backend/core/ServiceHostCore.h"

#include "backend/control/FaultTable.h"

// Boost.Beast stays in this file: it is heavy to compile, and nothing else needs it.
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <httplib.h>

#include <array>
#include <chrono>

namespace backend::detail {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;

// From the end of one answer (or the connection's start) to the end of the next request's header.
constexpr auto kHeaderDeadline = std::chrono::seconds(5);
// For a body the limit allows, and for writing an answer, however large.
constexpr auto kBodyDeadline = std::chrono::seconds(20);
constexpr auto kWriteDeadline = std::chrono::seconds(20);
// After a refusal the rest of what the client sends is read and dropped for a moment, so that
// closing on unread bytes (which resets the connection) does not destroy the answer in flight.
constexpr auto kLingerDeadline = std::chrono::seconds(1);
constexpr uint32_t kHeaderLimit = 32 * 1024;
// How much one read of a body may take. The HTTP reader reads what room the buffer has beyond
// what it holds, at least 512 bytes: a buffer left at its small first size would take a body of
// megabytes 512 bytes at a time, one wake-up of the engine each.
constexpr size_t kBodyReadBytes = 64 * 1024;

// Marks a reply made by a scripted fault.
constexpr const char* kFaultHeader = "X-Fieldlark-Fault";

// What a client's error on the connection means: nothing to answer (it went away or was too
// slow), or a status to refuse with.
std::optional<int> refusalStatusFor(const ErrorCode& ec)
{
    if (ec == http::error::body_limit)
        return 413;
    if (ec == http::error::header_limit)
        return 431;
    if (ec.category() == ErrorCode(http::error::end_of_stream).category() && ec != http::error::end_of_stream
        && ec != http::error::partial_message)
        return 400;
    return std::nullopt;
}

// Keeps the host's count of running things while it lives; the last member destroyed in its
// owner, so the owner's sockets and timers are gone before `stop` can return.
class RunningTicket {
public:
    RunningTicket(std::shared_ptr<ServiceHostCore> core, uint64_t id)
        : core_(std::move(core))
        , id_(id)
    {
    }
    ~RunningTicket()
    {
        if (core_)
            core_->leave(id_);
    }
    RunningTicket(const RunningTicket&) = delete;
    RunningTicket& operator=(const RunningTicket&) = delete;

    ServiceHostCore& core() const { return *core_; }

private:
    std::shared_ptr<ServiceHostCore> core_;
    uint64_t id_;
};

enum class AfterAnswer { KeepOpen, Close };

// One client connection: reads a header (within the header deadline), judges its framing, reads
// the body the limit allows, runs the route and writes the answer, then waits for the next request.
// Every step runs on the connection's strand.
template <class Stream>
class HttpConnection final : public Connection, public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    template <class... StreamArgs>
    HttpConnection(std::shared_ptr<ServiceHostCore> core, uint64_t id, StreamArgs&&... args)
        : ticket_(std::move(core), id)
        , stream_(std::forward<StreamArgs>(args)...)
        , timer_(stream_.get_executor())
    {
    }

    void start(std::string address)
    {
        address_ = std::move(address);
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            readHeader();
        } else {
            lowest().expires_after(kHeaderDeadline);
            stream_.async_handshake(net::ssl::stream_base::server, [self = this->shared_from_this()](ErrorCode ec) {
                if (!ec)
                    self->readHeader();
            });
        }
    }

    void close() override
    {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] { self->shut(); });
    }

private:
    using HeaderParser = http::request_parser<http::empty_body>;
    using BodyParser = http::request_parser<http::string_body>;

    ServiceHostCore& core() { return ticket_.core(); }
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void shut()
    {
        if (closed_)
            return;
        closed_ = true;
        timer_.cancel();
        ErrorCode ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    void readHeader()
    {
        if (closed_)
            return;
        busy_ = false;
        request_ = httplib::Request {};
        header_.emplace();
        header_->header_limit(kHeaderLimit);
        header_->body_limit(core().maxBodyBytes);
        lowest().expires_after(kHeaderDeadline);
        http::async_read_header(stream_, buffer_, *header_,
            [self = this->shared_from_this()](ErrorCode ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(ErrorCode ec)
    {
        busy_ = true;
        if (ec) {
            if (auto status = refusalStatusFor(ec); status && !closed_)
                return refuse(core().refusal(*status), "refused by the HTTP layer");
            return shut();
        }
        const auto& header = header_->get();
        request_.method = std::string(header.method_string());
        request_.target = std::string(header.target());
        request_.version = header.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        const auto query = request_.target.find('?');
        request_.path = httplib::detail::decode_url(request_.target.substr(0, query), false);
        if (query != std::string::npos)
            httplib::detail::parse_query_text(request_.target.substr(query + 1), request_.params);
        for (const auto& field : header)
            request_.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        request_.remote_addr = address_;
        ErrorCode ignored;
        request_.remote_port = lowest().socket().remote_endpoint(ignored).port();
        const auto local = lowest().socket().local_endpoint(ignored);
        request_.local_addr = local.address().to_string();
        request_.local_port = local.port();
        keepAlive_ = header.keep_alive();

        if (auto refusal = core().framingRefusal(request_))
            return refuse(*refusal, "refused by the HTTP layer");
        route_ = core().route(request_);
        const bool hasBody = header_->chunked() || header_->content_length().value_or(0) > 0;
        if (!route_)
            return answer(replyForStatus(404), replyForStatus(404).body,
                hasBody ? AfterAnswer::Close : AfterAnswer::KeepOpen, "refused by the HTTP layer");
        if (request_.is_multipart_form_data() && request_.method == "POST" && !core().acceptsMultipart)
            return refuse(Envelope::error(ReplyCode::UnsupportedContent, "不支持的请求格式", 415),
                "refused by the HTTP layer");
        if (!hasBody)
            return dispatch();
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            // The client waits for this before it sends the body.
            auto proceed = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            lowest().expires_after(kWriteDeadline);
            return net::async_write(stream_, net::buffer(*proceed),
                [self = this->shared_from_this(), proceed](ErrorCode ec, size_t) {
                    if (ec)
                        return self->shut();
                    self->readBody();
                });
        }
        readBody();
    }

    void readBody()
    {
        body_.emplace(std::move(*header_));
        header_.reset();
        body_->body_limit(core().maxBodyBytes);
        buffer_.reserve(kBodyReadBytes);
        lowest().expires_after(kBodyDeadline);
        http::async_read(stream_, buffer_, *body_, [self = this->shared_from_this()](ErrorCode ec, size_t) {
            if (ec) {
                if (auto status = refusalStatusFor(ec); status && !self->closed_)
                    return self->refuse(self->core().refusal(*status), "refused by the HTTP layer");
                return self->shut();
            }
            self->request_.body = std::move(self->body_->get().body());
            self->body_.reset();
            self->dispatch();
        });
    }

    // Scripted faults first (a delay waits on the timer), then the route.
    void dispatch()
    {
        lowest().expires_never();
        call_.emplace(ServiceCall { request_, nlohmann::json::object(), {} });
        if (core().requestFilter) {
            std::optional<HttpReply> refusal;
            try {
                refusal = core().requestFilter(*call_);
            } catch (...) {
                refusal = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
            }
            if (refusal)
                return answer(*refusal, refusal->body, AfterAnswer::KeepOpen, "refused by the HTTP layer");
        }
        if (core().faults)
            fault_ = core().faults->take(request_.method, request_.path, core().name);
        if (fault_ && fault_->hold) {
            // A held request waits for its release without taking one of the engine's threads.
            // The call keeps the connection: nothing else does while it waits, and the release
            // comes at the latest when the server stops.
            return core().faults->whenReleased(fault_->id, [self = this->shared_from_this()] {
                net::post(self->stream_.get_executor(), [self] {
                    if (self->closed_)
                        return self->shut();
                    self->afterHold();
                });
            });
        }
        afterHold();
    }

    // A fault's delay waits on the timer, then the route runs.
    void afterHold()
    {
        if (fault_ && fault_->delayMs > 0) {
            timer_.expires_after(std::chrono::milliseconds(fault_->delayMs));
            // The faults' `interrupt` (a test's, or the server's stop) ends the delay early.
            wakeId_ = core().faults->onInterrupt([weak = this->weak_from_this()] {
                if (auto self = weak.lock())
                    net::post(self->stream_.get_executor(), [self] { self->timer_.cancel(); });
            });
            return timer_.async_wait([self = this->shared_from_this()](ErrorCode) {
                self->core().faults->removeInterruptListener(self->wakeId_);
                if (self->closed_)
                    return self->shut();
                self->run();
            });
        }
        run();
    }

    void run()
    {
        if (fault_ && fault_->answers()) {
            const std::string note = "fault " + std::to_string(fault_->id);
            const int status = fault_->status.value_or(200);
            if (fault_->drop)
                return dropAfterHeader(status, note);
            HttpReply reply;
            reply.status = status;
            reply.headers.emplace_back(kFaultHeader, std::to_string(fault_->id));
            if (fault_->envelope) {
                reply.body = Envelope::dump(*fault_->envelope);
            } else {
                reply.contentType = fault_->contentType;
                reply.body = fault_->body.value_or("");
            }
            return answer(reply, reply.body, AfterAnswer::KeepOpen, note);
        }
        HttpReply reply;
        try {
            reply = route_->handler(*call_);
        } catch (const std::exception& e) {
            reply = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
            call_->note = std::string("handler threw: ") + e.what();
        } catch (...) {
            reply = Envelope::error(ReplyCode::Internal, "服务繁忙，请稍后再试", 500);
            call_->note = "handler threw a non-standard exception";
        }
        if (reply.status >= 400 && reply.body.empty())
            reply = replyForStatus(reply.status);
        const bool binary
            = reply.contentType.rfind("image/", 0) == 0 || reply.contentType.rfind("application/octet-stream", 0) == 0;
        const std::string logged = binary ? "<" + std::to_string(reply.body.size()) + " bytes>" : reply.body;
        answer(reply, logged, AfterAnswer::KeepOpen, std::move(call_->note), std::move(call_->decoded));
    }

    // A refusal of the framing: what follows on the connection cannot be trusted to be a request.
    void refuse(const HttpReply& reply, std::string note)
    {
        answer(reply, reply.body, AfterAnswer::Close, std::move(note));
    }

    void answer(const HttpReply& reply, const std::string& logged, AfterAnswer after, std::string note,
        nlohmann::json decoded = nlohmann::json::object())
    {
        core().logRequest(request_, reply.status, logged, std::move(decoded), std::move(note));
        call_.reset();
        auto response = std::make_shared<http::response<http::string_body>>();
        response->result(static_cast<unsigned>(reply.status));
        response->version(11);
        for (const auto& [name, value] : reply.headers)
            response->insert(name, value);
        if (!reply.contentType.empty())
            response->set(http::field::content_type, reply.contentType);
        response->body() = reply.body;
        const bool close = after == AfterAnswer::Close || !keepAlive_;
        response->keep_alive(!close);
        response->prepare_payload();
        if (request_.method == "HEAD")
            response->body().clear();
        lowest().expires_after(kWriteDeadline);
        http::async_write(stream_, *response, [self = this->shared_from_this(), response, close](ErrorCode ec, size_t) {
            if (ec || self->closed_)
                return self->shut();
            if (close)
                return self->linger();
            self->readHeader();
        });
    }

    // The connection ends right after the headers, before the promised body: a broken transfer.
    void dropAfterHeader(int status, const std::string& note)
    {
        core().logRequest(request_, status, {}, {}, note + ": connection dropped");
        call_.reset();
        auto head = std::make_shared<std::string>("HTTP/1.1 " + std::to_string(status)
            + " Fault\r\nContent-Type: application/json\r\nContent-Length: 64\r\n" + kFaultHeader + ": "
            + std::to_string(fault_->id) + "\r\n\r\n");
        lowest().expires_after(kWriteDeadline);
        net::async_write(stream_, net::buffer(*head),
            [self = this->shared_from_this(), head](ErrorCode, size_t) { self->shut(); });
    }

    // Ends the sending side, then reads and drops what still arrives until the client closes or
    // the moment is up.
    void linger()
    {
        ErrorCode ignored;
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>)
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(kLingerDeadline);
        drain();
    }

    void drain()
    {
        lowest().async_read_some(net::buffer(scratch_), [self = this->shared_from_this()](ErrorCode ec, size_t) {
            if (ec || self->closed_)
                return self->shut();
            self->drain();
        });
    }

    // Declared first so that it goes last, after the socket and the timer.
    RunningTicket ticket_;
    Stream stream_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<HeaderParser> header_;
    std::optional<BodyParser> body_;
    httplib::Request request_;
    std::optional<ServiceCall> call_;
    const ServiceHostCore::Route* route_ = nullptr;
    std::optional<Fault> fault_;
    std::string address_;
    uint64_t wakeId_ = 0;
    bool keepAlive_ = true;
    bool closed_ = false;
    std::array<char, 16 * 1024> scratch_ {};
};

} // namespace

void ServiceHostCore::acceptOne(tcp::socket socket)
{
    ErrorCode ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec)
        return;
    const std::string address = remote.address().to_string();
    const auto id = admit(address);
    if (!id) {
        socket.close(ec);
        return;
    }
    // A reply leaves in more than one write; without this the later ones wait for the client's
    // delayed acknowledgement, some 40 ms a reply on loopback.
    socket.set_option(tcp::no_delay(true), ec);
    if (tls) {
        auto connection = std::make_shared<HttpConnection<beast::ssl_stream<beast::tcp_stream>>>(shared_from_this(),
            *id, std::move(socket), *tls);
        adopt(*id, connection);
        connection->start(address);
    } else {
        auto connection
            = std::make_shared<HttpConnection<beast::tcp_stream>>(shared_from_this(), *id, std::move(socket));
        adopt(*id, connection);
        connection->start(address);
    }
}

} // namespace backend::detail
