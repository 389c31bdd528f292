/*
 * Runs one client connection on the channel's io_context. start arms the idle timer and begins a
 * read loop that passes each complete line to onLine. write queues bytes that writeNext sends one
 * at a time. close shuts the socket once and reports why through onClosed. Every handler checks
 * open_; the read and write handlers hold the session strongly, and the timer holds it weakly.
 */
#include "backend/push/PushSession.h"

namespace backend {

std::shared_ptr<PushSession> PushSession::create(asio::ip::tcp::socket socket, uint64_t id,
    std::chrono::milliseconds idleTimeout, size_t maxLineBytes, Hooks hooks)
{
    return std::shared_ptr<PushSession>(
        new PushSession(std::move(socket), id, idleTimeout, maxLineBytes, std::move(hooks)));
}

PushSession::PushSession(asio::ip::tcp::socket socket, uint64_t id, std::chrono::milliseconds idleTimeout,
    size_t maxLineBytes, Hooks hooks)
    : socket_(std::move(socket))
    , idleTimer_(socket_.get_executor())
    , input_(maxLineBytes)
    , id_(id)
    , idleTimeout_(idleTimeout)
    , hooks_(std::move(hooks))
{
    asio::error_code ec;
    const auto endpoint = socket_.remote_endpoint(ec);
    peer_ = ec ? "?" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

void PushSession::start()
{
    armIdleTimer();
    readLine();
}

void PushSession::armIdleTimer()
{
    // Re-arming cancels the pending wait, whose handler then gets an error and returns, so only
    // the latest wait can close the session.
    idleTimer_.expires_after(idleTimeout_);
    // The timer's handler holds the session weakly: an idle timer alone must not keep a closed
    // session alive.
    idleTimer_.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
        if (ec)
            return;
        if (auto self = weak.lock())
            self->close("idle time-out");
    });
}

void PushSession::readLine()
{
    asio::async_read_until(socket_, input_, '\n',
        [self = shared_from_this()](const asio::error_code& ec, size_t length) {
            if (!self->open_)
                return;
            // not_found means the buffer reached maxLineBytes without a line feed.
            if (ec == asio::error::not_found) {
                self->close("line too long");
                return;
            }
            if (ec) {
                self->close(ec == asio::error::eof ? "closed by the client" : "read failed: " + ec.message());
                return;
            }
            // length counts through the line feed, so length - 1 leaves the feed out. consume then
            // removes the line and its feed and keeps any later bytes for the next read.
            std::string line(asio::buffers_begin(self->input_.data()),
                asio::buffers_begin(self->input_.data()) + static_cast<std::ptrdiff_t>(length - 1));
            self->input_.consume(length);
            self->armIdleTimer();
            if (self->hooks_.onLine)
                self->hooks_.onLine(self, line);
            // onLine may have closed the session, so reading goes on only while it is open.
            if (self->open_)
                self->readLine();
        });
}

void PushSession::write(std::string line)
{
    if (!open_)
        return;
    outgoing_.push_back(std::move(line));
    if (!writing_)
        writeNext();
}

void PushSession::writeNext()
{
    if (outgoing_.empty() || !open_) {
        writing_ = false;
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outgoing_.front()),
        [self = shared_from_this()](const asio::error_code& ec, size_t) {
            // The front entry stays queued until its write completes, because asio::buffer points
            // into it.
            std::string line = std::move(self->outgoing_.front());
            self->outgoing_.pop_front();
            if (self->hooks_.onWritten)
                self->hooks_.onWritten(self, line, !ec);
            if (ec) {
                self->close("write failed: " + ec.message());
                return;
            }
            self->writeNext();
        });
}

void PushSession::close(const std::string& why)
{
    if (!open_)
        return;
    open_ = false;
    asio::error_code ignored;
    idleTimer_.cancel();
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    if (hooks_.onClosed)
        hooks_.onClosed(shared_from_this(), why);
}

} // namespace backend
