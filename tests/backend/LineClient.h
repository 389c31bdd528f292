#pragma once

// A plain POSIX TCP client for the tests that write bytes no client library would (push lines,
// hostile HTTP framing): writes bytes and reads lines with a receive time-out, so a test blocks
// at most that long and never sleeps.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace backend::testing {

class LineClient {
public:
    explicit LineClient(uint16_t port, int timeoutMs = 5000)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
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

    // Ends the sending side only; answers can still be read.
    void halfClose() { ::shutdown(fd_, SHUT_WR); }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
    std::string buffer_;
};

inline std::string registrationLine(const std::string& registerId, const std::string& deviceId,
    const char* optType = "1")
{
    return std::string("{,\"registerId\":\"") + registerId
        + "\",\"registerAppId\":\"com.qh.hvk.fieldlarkmgr\",\"socketOptType\":\"" + optType
        + "\",\"os\":\"iOS\",\"deviceId\":\"" + deviceId + "\"}\n";
}

} // namespace backend::testing
