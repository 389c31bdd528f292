#pragma once

// The push client: one TCP connection to the delivery service's push channel, over which the
// service sends the signed-in promoter one JSON line per event. On every connection the client
// registers with one line, then reads line after line; it sends a heartbeat every 60 s (the first
// 60 s after a registration), reconnects at once and then every 10 s after a drop, acknowledges
// each line that carries a `uuid` with an HTTP GET, and hands each event to its delegate: a logout
// order (category -10) or a payload (any other category, its `jsonData` decoded). After a logout
// order the connection stays open but no later line of it is read; the next connection reads
// again.
//
// The pickup store creates the client and is its delegate, held weakly. The timers and the
// delayed heartbeat start hold the client until `disconnect` (or the end of the application's
// process) stops them; `disconnect` is final for the connection it closes: nothing reconnects
// until `connect` is asked again, which makes a new socket and registers anew.
//
// Main thread only; the acknowledgements run on the client's shared operation queue and their
// answers are not read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/libs/GCDAsyncSocket.h"

namespace platform {
class NSOperationQueue;
class NSTimer;
} // namespace platform

class HVKPushDelegate {
public:
    virtual ~HVKPushDelegate() = default;
    // A line of any category but -10: its `jsonData` decoded, or null (nil) when that is missing
    // or is not a text holding a JSON object.
    virtual void receivedPush(const nlohmann::json& payload) { (void)payload; }
    // A line of category -10.
    virtual void logoutSignal() { }
};

class QHHVKPush : public platform::GCDAsyncSocketDelegate, public std::enable_shared_from_this<QHHVKPush> {
public:
    static constexpr char registerAppId[] = "com.qh.hvk.fieldlarkmgr";
    // The develop server: its push port and the port of its acknowledgement address.
    static constexpr char developServerHost[] = "dev.fieldlark.test";
    static constexpr uint16_t developPushPort = 20003;
    static constexpr uint16_t developHttpPort = 8014;
    static constexpr double heartbeatInterval = 60;
    static constexpr double heartbeatWriteTimeout = 30;
    static constexpr double reconnectInterval = 10;
    // A line longer than this ends the connection: the service's lines are far shorter, and a
    // peer that never sends a line feed must not fill the phone's memory.
    static constexpr std::size_t maxLineLength = 64 * 1024;
    static constexpr long logoutCategory = -10;

    // -initWithRegisterId:deviceId: (develop mode off)
    static std::shared_ptr<QHHVKPush> initWithRegisterId(std::string registerId, std::string deviceId);
    // -initWithRegisterId:deviceId:devMode:
    static std::shared_ptr<QHHVKPush> initWithRegisterIdDeviceIdDevMode(std::string registerId, std::string deviceId,
        bool devMode);

    ~QHHVKPush() override;
    QHHVKPush(const QHHVKPush&) = delete;
    QHHVKPush& operator=(const QHHVKPush&) = delete;

    void connect();
    bool isConnected() const;
    void disconnect();
    void listenData();
    void sendAuthSocketMessage();
    void heartbeatProgram();
    void sendHeartBeat();
    void replyMsgWithUUID(const std::string& uuid, long category);
    void tcpConnectProgram();
    void retryConnect();
    void stopTimerTask();

    // The registration ("1") or heartbeat ("3") line, with its line feed.
    std::string socketLine(const char* socketOptType) const;
    // The acknowledgement address of a line; nothing when a value cannot be escaped.
    std::optional<std::string> replyURL(const std::string& uuid, long category) const;

    // +sharedOperationQueue: one queue per application for every acknowledgement.
    static std::shared_ptr<platform::NSOperationQueue> sharedOperationQueue();

    const std::string& registerId() const { return registerId_; }
    const std::string& deviceId() const { return deviceId_; }
    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }
    const std::string& httpServerAddress() const { return httpServerAddress_; }

    std::weak_ptr<HVKPushDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<HVKPushDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::NSTimer>& scheduleTimer() const { return scheduleTimer_; }
    void setScheduleTimer(std::shared_ptr<platform::NSTimer> timer) { scheduleTimer_ = std::move(timer); }
    const std::shared_ptr<platform::NSTimer>& connectTimer() const { return connectTimer_; }
    void setConnectTimer(std::shared_ptr<platform::NSTimer> timer) { connectTimer_ = std::move(timer); }
    const std::shared_ptr<platform::GCDAsyncSocket>& asyncSocket() const { return asyncSocket_; }
    void setAsyncSocket(std::shared_ptr<platform::GCDAsyncSocket> socket) { asyncSocket_ = std::move(socket); }
    const std::optional<std::string>& tcpHost() const { return tcpHost_; }
    void setTcpHost(std::optional<std::string> host) { tcpHost_ = std::move(host); }

    // GCDAsyncSocketDelegate
    void socketDidConnectToHostPort(const std::shared_ptr<platform::GCDAsyncSocket>& sock, const std::string& host,
        uint16_t port) override;
    void socketDidWriteDataWithTag(const std::shared_ptr<platform::GCDAsyncSocket>& sock, long tag) override;
    void socketDidReadDataWithTag(const std::shared_ptr<platform::GCDAsyncSocket>& sock, const std::string& data,
        long tag) override;
    void socketDidDisconnectWithError(const std::shared_ptr<platform::GCDAsyncSocket>& sock,
        const std::optional<platform::NSError>& err) override;

private:
    QHHVKPush(std::string registerId, std::string deviceId, bool devMode);
    void makeSocket();
    // Handles one line; false after a logout line, when reading stops for this connection.
    bool handleLine(const std::string& data);
    void stopHeartbeat();

    std::string registerId_;
    std::string host_;
    uint16_t port_ = 0;
    std::string httpServerAddress_;
    std::string deviceId_;
    std::weak_ptr<HVKPushDelegate> delegate_;
    std::shared_ptr<platform::NSTimer> scheduleTimer_;
    std::shared_ptr<platform::NSTimer> connectTimer_;
    std::shared_ptr<platform::GCDAsyncSocket> asyncSocket_;
    std::optional<std::string> tcpHost_;
};
