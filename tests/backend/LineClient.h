#pragma once

// A plain POSIX TCP client for the tests that write bytes no client library would (push lines,
// hostile HTTP framing): writes bytes and reads lines with a receive time-out, so a test blocks
// at most that long and never sleeps.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace backend::testing {

class LineClient {
public:
    // `from` is the loopback address the connection comes from (127.0.0.1 when not given): the
    // whole 127/8 block is the local host's, so one machine can be several clients.
    explicit LineClient(uint16_t port, int timeoutMs = 5000, const char* from = nullptr)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (from) {
            sockaddr_in local {};
            local.sin_family = AF_INET;
            if (::inet_pton(AF_INET, from, &local.sin_addr) != 1
                || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                return;
        }
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~LineClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connected() const { return connected_; }

    bool write(const std::string& text)
    {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    // The next line without its line feed; nothing on time-out or when the peer closed.
    std::optional<std::string> readLine()
    {
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                closedByPeer_ = n == 0;
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    bool closedByPeer() const { return closedByPeer_; }

    // Whether the peer has not closed, without waiting: nothing to read yet counts as open.
    bool isOpenNow()
    {
        char byte;
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    // Reads answer lines up to the blank line that ends the header; the header lines, or nothing
    // when the header did not come whole.
    std::optional<std::vector<std::string>> readHeader()
    {
        std::vector<std::string> lines;
        for (;;) {
            auto line = readLine();
            if (!line)
                return std::nullopt;
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            if (line->empty())
                return lines;
            lines.push_back(std::move(*line));
        }
    }

    // Everything left to read (what was read ahead included) until the peer closes; nothing on
    // time-out. A reset after the answer counts as a close.
    std::optional<std::string> readToClose()
    {
        std::string rest = std::move(buffer_);
        buffer_.clear();
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return rest;
            if (n < 0)
                return std::nullopt;
            rest.append(chunk, static_cast<size_t>(n));
        }
    }

    // Ends the sending side only; answers can still be read.
    void halfClose() { ::shutdown(fd_, SHUT_WR); }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
    std::string buffer_;
};

// `bytes` of body in chunked framing, with the final empty chunk.
inline std::string chunkedBody(size_t bytes)
{
    const size_t chunk = 64 * 1024;
    std::string out;
    out.reserve(bytes + bytes / chunk * 16 + 16);
    char size[32];
    for (size_t left = bytes; left > 0;) {
        const size_t n = std::min(chunk, left);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(n, 'a');
        out += "\r\n";
        left -= n;
    }
    return out + "0\r\n\r\n";
}

inline std::string registrationLine(const std::string& registerId, const std::string& deviceId,
    const char* optType = "1")
{
    return std::string("{,\"registerId\":\"") + registerId
        + "\",\"registerAppId\":\"com.qh.hvk.fieldlarkmgr\",\"socketOptType\":\"" + optType
        + "\",\"os\":\"iOS\",\"deviceId\":\"" + deviceId + "\"}\n";
}

} // namespace backend::testing
