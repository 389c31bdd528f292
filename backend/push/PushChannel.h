#pragma once

// The push channel: a TCP listener on 127.0.0.1 whose clients register with one line and keep
// the connection with heartbeats; the service sends them message lines
//   {"uuid": "...", "socketCategory": 60, "jsonData": "<JSON text>"}
// and records the acknowledgement each client sends back as an HTTP GET of "/message/reply" on
// the delivery service. One session per register identifier: a second registration under the same
// identifier replaces (and closes) the first. Silent connections are closed after the idle
// time-out. Invalid lines are recorded and ignored. At most `kMaxSessions` connections are open at
// once: a new one past that closes the oldest that has not registered (else the oldest), so that
// callers who open connections without end cannot grow the channel's state.
//
// Sockets live on the channel's own io_context thread; `send` and the record readers may be
// called from any thread.

#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"
#include "backend/push/PushRecords.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace backend {

class ServiceHost;
struct BackendContext;

class PushChannel {
public:
    struct Options {
        std::chrono::milliseconds idleTimeout { std::chrono::seconds(180) };
        size_t maxLineBytes = 16 * 1024;
    };

    struct SendResult {
        bool delivered = false; // a registered client took the line for writing
        std::string uuid;
        std::string line;
    };

    static constexpr size_t kMaxSessions = 256;

    PushChannel(std::shared_ptr<BackendContext> context, Options options);
    ~PushChannel();
    PushChannel(const PushChannel&) = delete;
    PushChannel& operator=(const PushChannel&) = delete;

    std::optional<BackendError> start(uint16_t port);
    uint16_t port() const;
    void stop();

    // Sends a message line to the client registered under `registerId` (as the client wrote it,
    // or the unescaped pin). `jsonData` is sent as JSON text; a text is sent as it is.
    SendResult send(const std::string& registerId, int64_t socketCategory, const nlohmann::json& jsonData,
        std::optional<std::string> uuid = std::nullopt);
    // Writes `bytes` unchanged (no line feed added) to the client registered under `registerId`;
    // false when there is none. For hostile lines in tests.
    bool sendRaw(const std::string& registerId, std::string bytes);
    // Closes the connection of a registered client; false when there is none.
    bool disconnect(const std::string& registerId);
    // Stops accepting connections (attempts are refused; open ones stay) or accepts again on the
    // same port.
    std::optional<BackendError> setListening(bool listening);
    bool isListening() const;
    nlohmann::json sessions() const;
    PushRecords& records();

    // "/message/reply" on the delivery service.
    void installAckRoute(ServiceHost& host);

    // Called on the channel's thread after a client has registered, with its register identifier.
    // Set before `start`.
    void setRegistrationListener(std::function<void(const std::string& registerId)> listener);
    // Called on the delivery service's handler thread for each acknowledgement of a message this
    // channel sent, with its uuid. Set before `start`.
    void setAcknowledgementListener(std::function<void(const std::string& uuid)> listener);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace backend
