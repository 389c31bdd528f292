#pragma once

// One client connection of the push channel: reads newline-terminated lines (each bounded in
// length), writes message lines one after another, and closes itself when the client stays
// silent longer than the idle time-out. Lives on the push channel's io_context thread; the
// pending read, write and timer handlers are what keep it alive, so it goes when the connection
// ends or the io_context is destroyed.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace backend {

class PushSession : public std::enable_shared_from_this<PushSession> {
public:
    struct Hooks {
        std::function<void(const std::shared_ptr<PushSession>&, const std::string& line)> onLine;
        std::function<void(const std::shared_ptr<PushSession>&, const std::string& why)> onClosed;
        std::function<void(const std::shared_ptr<PushSession>&, const std::string& line, bool ok)> onWritten;
    };

    static std::shared_ptr<PushSession> create(asio::ip::tcp::socket socket, uint64_t id,
        std::chrono::milliseconds idleTimeout, size_t maxLineBytes, Hooks hooks);
    PushSession(const PushSession&) = delete;
    PushSession& operator=(const PushSession&) = delete;

    void start();
    // Queues bytes for writing as they are: a message line carries its own line feed.
    void write(std::string line);
    void close(const std::string& why);

    uint64_t id() const { return id_; }
    const std::string& peer() const { return peer_; }
    bool isOpen() const { return open_; }
    const std::string& registerId() const { return registerId_; }
    void setRegisterId(std::string id) { registerId_ = std::move(id); }
    const std::string& deviceId() const { return deviceId_; }
    void setDeviceId(std::string id) { deviceId_ = std::move(id); }

private:
    PushSession(asio::ip::tcp::socket socket, uint64_t id, std::chrono::milliseconds idleTimeout, size_t maxLineBytes,
        Hooks hooks);
    void readLine();
    void armIdleTimer();
    void writeNext();

    asio::ip::tcp::socket socket_;
    asio::steady_timer idleTimer_;
    asio::streambuf input_;
    std::deque<std::string> outgoing_;
    uint64_t id_;
    std::chrono::milliseconds idleTimeout_;
    Hooks hooks_;
    std::string peer_;
    std::string registerId_;
    std::string deviceId_;
    bool open_ = true;
    bool writing_ = false;
};

} // namespace backend
