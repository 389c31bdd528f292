#include "Common/push/QHHVKPush.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/ServiceConfig.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PerformRequests.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"

namespace {

constexpr char kPushHeartbeatStart[] = "heartbeatProgram";

// The application's one queue for acknowledgements.
struct QHHVKPushOperationQueue {
    std::shared_ptr<platform::NSOperationQueue> queue = platform::NSOperationQueue::create();
};

// A value as the contents of a JSON text: the same bytes for the pins and device ids the client
// is given, and a quote or a backslash in one cannot end the text early.
std::string pushJSONTextContents(const std::string& value)
{
    const std::string quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// A value as one query value: the platform's URL escaping, which leaves the escaped pin's "%" as
// "%25" and hexadecimal identifiers as they are, and also the characters that would end the value
// or the query.
std::optional<std::string> pushQueryValue(const std::string& value)
{
    return platform::CFURLCreateStringByAddingPercentEscapes(value, "", "&=+#");
}

} // namespace

std::shared_ptr<QHHVKPush> QHHVKPush::initWithRegisterId(std::string registerId, std::string deviceId)
{
    return initWithRegisterIdDeviceIdDevMode(std::move(registerId), std::move(deviceId), false);
}

std::shared_ptr<QHHVKPush> QHHVKPush::initWithRegisterIdDeviceIdDevMode(std::string registerId, std::string deviceId,
    bool devMode)
{
    std::shared_ptr<QHHVKPush> push(new QHHVKPush(std::move(registerId), std::move(deviceId), devMode));
    push->makeSocket();
    return push;
}

QHHVKPush::QHHVKPush(std::string registerId, std::string deviceId, bool devMode)
    : registerId_(std::move(registerId))
    , deviceId_(std::move(deviceId))
{
    if (devMode) {
        host_ = developServerHost;
        port_ = developPushPort;
        httpServerAddress_
            = platform::NSString::stringWithFormat("http://%@:%d", std::string(developServerHost), developHttpPort);
        return;
    }
    const ServiceConfig config = ServiceConfig::current();
    host_ = config.pushHost();
    port_ = config.pushPort();
    httpServerAddress_ = config.baseURL(ServiceConfig::Role::Delivery);
}

QHHVKPush::~QHHVKPush()
{
    // Timers and the delayed start hold the client, so by now they have been stopped or dropped
    // with the process; only the socket may still be open.
    if (asyncSocket_) {
        asyncSocket_->setDelegate({});
        asyncSocket_->disconnect();
    }
}

void QHHVKPush::makeSocket()
{
    asyncSocket_ = platform::GCDAsyncSocket::initWithDelegate(weak_from_this(), platform::DispatchQueue::mainQueue());
}

void QHHVKPush::connect()
{
    if (asyncSocket_ && asyncSocket_->isConnected())
        return;
    // After `disconnect` the client starts over with a socket of its own.
    if (!asyncSocket_)
        makeSocket();
    std::optional<platform::NSError> error;
    if (!asyncSocket_->connectToHost(host_, port_, &error))
        platform::NSLog("Error connecting: %@", error);
}

bool QHHVKPush::isConnected() const { return asyncSocket_ && asyncSocket_->isConnected(); }

void QHHVKPush::disconnect()
{
    // Final: the socket's end report must not start reconnecting, and no timer may write on.
    if (const auto socket = std::exchange(asyncSocket_, nullptr)) {
        socket->setDelegate({});
        socket->disconnect();
    }
    stopTimerTask();
    stopHeartbeat();
}

void QHHVKPush::listenData()
{
    if (asyncSocket_)
        asyncSocket_->readDataToData(platform::GCDAsyncSocket::LFData(), -1, maxLineLength, 0);
}

std::string QHHVKPush::socketLine(const char* socketOptType) const
{
    std::string line = "{";
    const std::pair<const char*, std::string> fields[] = {
        { "registerId", registerId_ },
        { "registerAppId", registerAppId },
        { "socketOptType", socketOptType },
        { "os", "iOS" },
        { "deviceId", deviceId_ },
    };
    // Each field opens with its comma, the first one too: the service reads the line in exactly
    // this form.
    for (const auto& [key, value] : fields)
        line += ",\"" + std::string(key) + "\":\"" + pushJSONTextContents(value) + "\"";
    return line + "}\n";
}

void QHHVKPush::sendAuthSocketMessage()
{
    if (asyncSocket_)
        asyncSocket_->writeData(socketLine("1"), -1, 0);
    // The delayed start keeps the client, as the platform's delayed perform keeps its target.
    platform::performSelectorAfterDelay(shared_from_this(), kPushHeartbeatStart,
        platform::bindWeak(weak_from_this(), &QHHVKPush::heartbeatProgram), heartbeatInterval);
}

void QHHVKPush::heartbeatProgram()
{
    if (!scheduleTimer_) {
        scheduleTimer_ = platform::NSTimer::scheduledTimerWithTimeInterval(heartbeatInterval, shared_from_this(),
            platform::bindWeak(weak_from_this(), [](QHHVKPush& self, platform::NSTimer&) { self.sendHeartBeat(); }),
            true);
    }
    // The timer is fired once more by every delayed start, as the design does after each
    // registration.
    const auto timer = scheduleTimer_;
    timer->fire();
}

void QHHVKPush::sendHeartBeat()
{
    // A heartbeat due while the connection is down is dropped by the socket.
    if (asyncSocket_)
        asyncSocket_->writeData(socketLine("3"), heartbeatWriteTimeout, 0);
}

std::optional<std::string> QHHVKPush::replyURL(const std::string& uuid, long category) const
{
    const auto base = platform::NSString::stringByAddingPercentEscapesUsingEncoding(httpServerAddress_);
    const auto escapedUuid = pushQueryValue(uuid);
    const auto escapedAppId = pushQueryValue(registerAppId);
    const auto escapedRegisterId = pushQueryValue(registerId_);
    if (!base || !escapedUuid || !escapedAppId || !escapedRegisterId)
        return std::nullopt;
    return platform::NSString::
        stringWithFormat("%@/message/reply?uuid=%@&registerAppId=%@&registerId=%@&type=2&socketCategory=%ld", *base,
            *escapedUuid, *escapedAppId, *escapedRegisterId, category);
}

void QHHVKPush::replyMsgWithUUID(const std::string& uuid, long category)
{
    const auto address = replyURL(uuid, category);
    const auto url = address ? platform::NSURL::URLWithString(*address) : nullptr;
    if (!url)
        return;
    // The answer is not read: an acknowledgement that fails is not repeated.
    platform::NSURLConnection::sendAsynchronousRequest(platform::NSURLRequest::requestWithURL(url),
        sharedOperationQueue(), [](auto&&...) {});
}

void QHHVKPush::tcpConnectProgram()
{
    if (connectTimer_)
        return;
    connectTimer_ = platform::NSTimer::scheduledTimerWithTimeInterval(reconnectInterval, shared_from_this(),
        platform::bindWeak(weak_from_this(), [](QHHVKPush& self, platform::NSTimer&) { self.retryConnect(); }), true);
    const auto timer = connectTimer_;
    timer->fire();
}

void QHHVKPush::retryConnect() { connect(); }

void QHHVKPush::stopTimerTask()
{
    if (const auto timer = std::exchange(connectTimer_, nullptr))
        timer->invalidate();
}

void QHHVKPush::stopHeartbeat()
{
    platform::cancelPreviousPerformRequestsWithTargetSelector(this, kPushHeartbeatStart);
    if (const auto timer = std::exchange(scheduleTimer_, nullptr))
        timer->invalidate();
}

std::shared_ptr<platform::NSOperationQueue> QHHVKPush::sharedOperationQueue()
{
    return platform::ApplicationContext::current()
        ->shared<QHHVKPushOperationQueue>([] { return std::make_shared<QHHVKPushOperationQueue>(); })
        ->queue;
}

void QHHVKPush::socketDidConnectToHostPort(const std::shared_ptr<platform::GCDAsyncSocket>&, const std::string&,
    uint16_t)
{
    stopTimerTask();
    sendAuthSocketMessage();
    listenData();
}

void QHHVKPush::socketDidWriteDataWithTag(const std::shared_ptr<platform::GCDAsyncSocket>&, long) { }

void QHHVKPush::socketDidReadDataWithTag(const std::shared_ptr<platform::GCDAsyncSocket>&, const std::string& data,
    long)
{
    // The delegate may end this client (a logout, a second user); it stays alive to the end of
    // the line.
    const auto self = shared_from_this();
    if (handleLine(data))
        listenData();
}

bool QHHVKPush::handleLine(const std::string& data)
{
    const auto decoded
        = platform::NSJSONSerialization::JSONObjectWithData(data, platform::NSJSONReadingMutableContainers);
    if (!decoded.hasValue() || !decoded.value().is_object()) {
        platform::NSLog("非法数据！");
        return true;
    }
    const nlohmann::json& line = decoded.value();
    const long category = YRSafeCategory::integerForKeySafe(line, "socketCategory");
    if (const auto uuid = YRSafeCategory::stringForKeySafe(line, "uuid"))
        replyMsgWithUUID(*uuid, category);

    const auto delegate = delegate_.lock();
    if (!delegate)
        return true;
    if (category == logoutCategory) {
        // The user's login has ended: no later line of this connection is read, so nothing meant
        // for that login is stored or acknowledged. The service keeps the unacknowledged pickup
        // tasks and sends them again when a connection registers anew.
        delegate->logoutSignal();
        return false;
    }
    nlohmann::json payload;
    if (const auto text = YRSafeCategory::stringForKeySafe(line, "jsonData")) {
        const auto inner
            = platform::NSJSONSerialization::JSONObjectWithData(*text, platform::NSJSONReadingMutableContainers);
        if (inner.hasValue() && inner.value().is_object())
            payload = inner.value();
    }
    delegate->receivedPush(payload);
    return true;
}

void QHHVKPush::socketDidDisconnectWithError(const std::shared_ptr<platform::GCDAsyncSocket>& sock,
    const std::optional<platform::NSError>& err)
{
    // A socket this client has let go of (after `disconnect`) starts nothing.
    if (sock != asyncSocket_)
        return;
    platform::NSLog("socketDidDisconnect:%p withError: %@", static_cast<const void*>(sock.get()), err);
    tcpConnectProgram();
}
