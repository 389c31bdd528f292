/*
 * Runs a line-based TCP push server on its own io thread. Accepted connections become
 * PushSessions, whose lines are parsed as registrations or heartbeats. A registration under a
 * known pin binds the register identifier to that session, replaces any earlier session under the
 * same identifier, and tells the registration listener. Other threads send through `send` and
 * `sendRaw`, which look the session up under the mutex and post the write to the io thread.
 * Acknowledgements come back over HTTP on /message/reply, are matched in PushRecords by uuid and
 * passed to the acknowledgement listener; every step is logged in those records.
 */
#include "backend/push/PushChannel.h"

#include "backend/core/BackendContext.h"
#include "backend/core/DecodedForm.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"
#include "backend/push/PushLineParser.h"
#include "backend/push/PushSession.h"
#include "base/Hex.h"

#include <asio.hpp>
#include <openssl/rand.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace backend {

// Shared by the owner, the io thread and posted handlers; `enable_shared_from_this` lets the
// asynchronous handlers hold it weakly.
struct PushChannel::State : std::enable_shared_from_this<PushChannel::State> {
    State(std::shared_ptr<BackendContext> ctx, Options opts)
        : context(std::move(ctx))
        , options(opts)
        , acceptor(io)
    {
    }

    std::shared_ptr<BackendContext> context;
    Options options;
    asio::io_context io;
    // Keeps the thread running while the acceptor is closed and no connection is open.
    asio::executor_work_guard<asio::io_context::executor_type> work { asio::make_work_guard(io) };
    asio::ip::tcp::acceptor acceptor;
    std::thread thread;
    // `start` and `stop` set `running` on the owner's thread and a re-listen sets `port` on the
    // channel's thread, while other threads read them: `send` from the control port's handlers
    // and from the registration listener, `port()` from the server. `running` turns true with
    // release once the listener is set up, so a sender that reads it true sees a started channel.
    std::atomic<uint16_t> port { 0 };
    std::atomic<bool> running { false };
    std::atomic<bool> listening { false };
    PushRecords records;
    // Set before the channel starts, then only read.
    std::function<void(const std::string&)> onRegistered;
    std::function<void(const std::string&)> onAcknowledged;

    // Guarded by `mutex`: read by `send` on other threads, changed on the io thread.
    mutable std::mutex mutex;
    // Keyed by the register identifier exactly as the client sent it, still escaped; the weak
    // pointers do not keep closed sessions alive.
    std::map<std::string, std::weak_ptr<PushSession>> byRegisterId;
    // Session ids only grow, so iterating this map visits sessions in the order they were
    // accepted, which `oldestToDrop` relies on.
    std::map<uint64_t, std::weak_ptr<PushSession>> all;
    uint64_t nextSessionId = 1;

    int64_t now() const { return context->clock->nowMs(); }
    void accept();
    std::optional<BackendError> listen(uint16_t port);
    void onLine(const std::shared_ptr<PushSession>& session, const std::string& text);
    void onClosed(const std::shared_ptr<PushSession>& session, const std::string& why);
    std::shared_ptr<PushSession> find(const std::string& registerId) const;
    // With `mutex` held: the session to close so that a new one fits under the cap (the oldest
    // that has not registered, else the oldest), or null while there is room.
    std::shared_ptr<PushSession> oldestToDrop() const;
};

namespace {

std::string newUuid()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        for (auto& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    // Sixteen bytes encode to 32 upper-case hex characters.
    return base::hexEncode(bytes, base::HexCase::Upper);
}

// The pin a register identifier stands for: clients register with the percent-escaped pin.
std::string pinOf(const std::string& registerId)
{
    const auto decoded = FormDecoding::percentDecode(registerId, FormDecoding::PlusAsSpace::No);
    return decoded ? *decoded : registerId;
}

} // namespace

void PushChannel::State::accept()
{
    // The accept handler holds the state weakly; the channel's destructor stops the io_context
    // before the state goes, so a late completion finds nothing to do.
    acceptor.async_accept([weak = weak_from_this()](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        auto self = weak.lock();
        // A closed acceptor or an aborted accept means `setListening(false)` or `stop` closed it;
        // the chain ends here, and a later `listen` starts a new one.
        if (!self || ec == asio::error::operation_aborted || !self->acceptor.is_open())
            return;
        if (!ec) {
            PushSession::Hooks hooks;
            // The hooks hold the state weakly for the same reason as above.
            hooks.onLine = [weak](const std::shared_ptr<PushSession>& s, const std::string& line) {
                if (auto state = weak.lock())
                    state->onLine(s, line);
            };
            hooks.onClosed = [weak](const std::shared_ptr<PushSession>& s, const std::string& why) {
                if (auto state = weak.lock())
                    state->onClosed(s, why);
            };
            hooks.onWritten = [weak](const std::shared_ptr<PushSession>& s, const std::string& line, bool ok) {
                if (auto state = weak.lock())
                    state->records.add(PushRecords::Kind::Event,
                        { { "atMs", state->now() }, { "session", s->id() },
                            { "event", ok ? "written" : "write failed" },
                            { "line", FormDecoding::sanitizeUtf8(line) } });
            };
            uint64_t id;
            {
                std::lock_guard lock(self->mutex);
                id = self->nextSessionId++;
            }
            auto session = PushSession::create(std::move(socket), id, self->options.idleTimeout,
                self->options.maxLineBytes, std::move(hooks));
            // The session to drop is chosen before the new one is inserted, so the new connection
            // is never the one closed.
            std::shared_ptr<PushSession> dropped;
            {
                std::lock_guard lock(self->mutex);
                dropped = self->oldestToDrop();
                self->all[id] = session;
            }
            self->records.add(PushRecords::Kind::Event,
                { { "atMs", self->now() }, { "session", id }, { "event", "connected" }, { "peer", session->peer() } });
            // At the cap, one older session is closed for each new connection; the close happens
            // only after the new session is recorded and logged.
            if (dropped)
                dropped->close("dropped for a newer connection: too many open");
            session->start();
        }
        // Re-armed after any other accept error as well, so a single failed accept does not stop
        // the listener.
        self->accept();
    });
}

void PushChannel::State::onLine(const std::shared_ptr<PushSession>& session, const std::string& text)
{
    const PushLine line = PushLineParser::parse(text);
    nlohmann::json record
        = { { "atMs", now() }, { "session", session->id() }, { "line", FormDecoding::sanitizeUtf8(text) } };
    if (line.kind == PushLine::Kind::Invalid) {
        record["result"] = "ignored";
        record["reason"] = line.reason;
        records.add(PushRecords::Kind::Received, std::move(record));
        return;
    }
    record["registerId"] = line.registerId;
    record["deviceId"] = line.deviceId;
    if (line.kind == PushLine::Kind::Register) {
        // The identifier is resolved to a pin by percent-decoding; an unknown pin is ignored and
        // the connection stays open.
        auto account = context->accounts->findByPin(pinOf(line.registerId));
        if (!account.hasValue() || !account.value()) {
            record["result"] = "ignored";
            record["reason"] = "unknown register identifier";
            records.add(PushRecords::Kind::Received, std::move(record));
            return;
        }
        std::shared_ptr<PushSession> replaced;
        {
            std::lock_guard lock(mutex);
            // `operator[]` creates the slot on the first registration; whatever it held before is
            // the session being replaced.
            auto& slot = byRegisterId[line.registerId];
            replaced = slot.lock();
            slot = session;
        }
        session->setRegisterId(line.registerId);
        session->setDeviceId(line.deviceId);
        // A connection that registers again under the same identifier keeps its session and is not
        // closed.
        if (replaced && replaced != session) {
            // Cleared before closing, so its `onClosed` leaves the map slot alone, since that slot
            // now names the new session.
            replaced->setRegisterId({});
            replaced->close("replaced by a newer registration");
        }
        // Runs synchronously on the io thread; any `send` it makes posts its writes, which run
        // after this handler returns.
        if (onRegistered)
            onRegistered(line.registerId);
        // Recorded once what the registration starts (the pending pickups) has been sent, so a
        // reader who sees the registration sees its pushes too.
        record["result"] = "registered";
        records.add(PushRecords::Kind::Received, std::move(record));
        return;
    }
    // A heartbeat counts only on the connection that registered under its identifier.
    const bool known = session->registerId() == line.registerId;
    record["result"] = known ? "heartbeat" : "ignored";
    if (!known)
        record["reason"] = "heartbeat before registration";
    records.add(PushRecords::Kind::Received, std::move(record));
}

void PushChannel::State::onClosed(const std::shared_ptr<PushSession>& session, const std::string& why)
{
    {
        std::lock_guard lock(mutex);
        all.erase(session->id());
        if (!session->registerId().empty()) {
            // The slot is removed only while it still names this session, because a newer
            // registration may have taken it over.
            const auto it = byRegisterId.find(session->registerId());
            if (it != byRegisterId.end() && it->second.lock() == session)
                byRegisterId.erase(it);
        }
    }
    records.add(PushRecords::Kind::Event,
        { { "atMs", now() }, { "session", session->id() }, { "event", "closed" },
            { "registerId", session->registerId() }, { "reason", why } });
}

std::shared_ptr<PushSession> PushChannel::State::oldestToDrop() const
{
    // While the session count is below `kMaxSessions`, nothing is dropped.
    if (all.size() < kMaxSessions)
        return nullptr;
    std::shared_ptr<PushSession> oldest;
    // The scan runs from the oldest session. With sessions 3 (registered), 5 (unregistered) and 7,
    // session 5 is returned; if all three are registered, session 3 is returned.
    for (const auto& [id, weak] : all) {
        auto session = weak.lock();
        if (!session)
            continue;
        if (session->registerId().empty())
            return session;
        if (!oldest)
            oldest = std::move(session);
    }
    return oldest;
}

std::shared_ptr<PushSession> PushChannel::State::find(const std::string& registerId) const
{
    std::lock_guard lock(mutex);
    const auto it = byRegisterId.find(registerId);
    if (it != byRegisterId.end())
        if (auto s = it->second.lock())
            return s;
    // Falls back to comparing decoded pins, so a caller may pass the plain pin while the client
    // registered it escaped: "ab c" finds a registration under "ab%20c".
    for (const auto& [id, weak] : byRegisterId)
        if (pinOf(id) == registerId)
            if (auto s = weak.lock())
                return s;
    return nullptr;
}

// The state lives behind a shared_ptr so that the io thread and posted handlers can hold it
// independently of the channel object.
PushChannel::PushChannel(std::shared_ptr<BackendContext> context, Options options)
    : state_(std::make_shared<State>(std::move(context), options))
{
}

PushChannel::~PushChannel() { stop(); }

std::optional<BackendError> PushChannel::State::listen(uint16_t wanted)
{
    asio::error_code ec;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), wanted);
    // The steps run in order: open, reuse address, bind, listen. The first failure skips the rest,
    // closes the acceptor and returns an error naming the port.
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        asio::error_code ignored;
        acceptor.close(ignored);
        return BackendError { "push: cannot listen on 127.0.0.1:" + std::to_string(wanted) + ": " + ec.message() };
    }
    // The port is read back from the socket, so asking for 0 stores the port the system chose;
    // `setListening(true)` later reopens that same port.
    port = acceptor.local_endpoint(ec).port();
    listening = true;
    accept();
    return std::nullopt;
}

std::optional<BackendError> PushChannel::start(uint16_t port)
{
    // A second `start` is refused while the channel is running.
    if (state_->running.load(std::memory_order_acquire))
        return BackendError { "push channel already started" };
    if (auto error = state_->listen(port))
        return error;
    // Set only after `listen` succeeds, so a failed start leaves the channel unstarted and `start`
    // can be called again.
    state_->running.store(true, std::memory_order_release);
    state_->thread = std::thread([state = state_] {
        // Handlers catch their own failures; this guard only keeps a stray exception from
        // ending the process, and says so in the records.
        for (;;) {
            try {
                // Returns only when `stop` posts `io.stop()`, because the work guard keeps `run`
                // going while nothing is pending; after an exception the loop calls `run` again.
                state->io.run();
                return;
            } catch (const std::exception& e) {
                state->records.add(PushRecords::Kind::Event, { { "event", "handler failed" }, { "reason", e.what() } });
            }
        }
    });
    return std::nullopt;
}

std::optional<BackendError> PushChannel::setListening(bool listening)
{
    if (!state_->running.load(std::memory_order_acquire))
        return BackendError { "push channel not started" };
    // The acceptor belongs to the channel's thread; the change is made there and waited for, so
    // the next connection attempt already meets it.
    auto done = std::make_shared<std::promise<std::optional<BackendError>>>();
    auto result = done->get_future();
    asio::post(state_->io, [state = state_, listening, done] {
        std::optional<BackendError> error;
        // Asking for the state the channel is already in changes nothing, but the event is still
        // recorded.
        if (listening && !state->listening) {
            error = state->listen(state->port);
        } else if (!listening && state->listening) {
            asio::error_code ignored;
            state->acceptor.close(ignored);
            state->listening = false;
        }
        if (!error)
            state->records.add(PushRecords::Kind::Event,
                { { "atMs", state->now() }, { "event", listening ? "listening" : "refusing" } });
        done->set_value(std::move(error));
    });
    // After ten seconds the caller gets an error, even though the posted change may still be
    // applied later; the shared promise keeps that late `set_value` valid.
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return BackendError { "push channel did not answer" };
    return result.get();
}

bool PushChannel::isListening() const { return state_->listening; }

uint16_t PushChannel::port() const { return state_->port; }

void PushChannel::stop()
{
    // One stop does the work; a second one (the destructor after an explicit stop) finds the
    // flag already cleared.
    if (!state_->running.exchange(false, std::memory_order_acq_rel))
        return;
    // Closing happens on the io thread, which owns the acceptor and the sessions. The sessions are
    // collected under the lock and closed after it is released.
    asio::post(state_->io, [state = state_] {
        asio::error_code ignored;
        state->acceptor.close(ignored);
        std::vector<std::shared_ptr<PushSession>> open;
        {
            std::lock_guard lock(state->mutex);
            for (const auto& [id, weak] : state->all)
                if (auto s = weak.lock())
                    open.push_back(s);
        }
        for (const auto& s : open)
            s->close("server stopping");
        // Stopping the io_context makes `run` return, so the join below completes.
        state->io.stop();
    });
    if (state_->thread.joinable())
        state_->thread.join();
}

PushChannel::SendResult PushChannel::send(const std::string& registerId, int64_t socketCategory,
    const nlohmann::json& jsonData, std::optional<std::string> uuid)
{
    SendResult result;
    result.uuid = uuid.value_or(newUuid());
    // A string is used verbatim and anything else is serialized, so "jsonData" in the line is
    // always JSON text. A task payload object, for example, becomes its dumped text.
    const std::string dataText = jsonData.is_string() ? jsonData.get<std::string>() : Envelope::dump(jsonData);
    nlohmann::json message
        = { { "uuid", result.uuid }, { "socketCategory", socketCategory }, { "jsonData", dataText } };
    result.line = Envelope::dump(message) + "\n";
    auto session = state_->find(registerId);
    // "Delivered" means only that a session was found while the channel was running. The write
    // itself is posted, and its outcome is logged later by the `onWritten` hook.
    result.delivered = session != nullptr && state_->running.load(std::memory_order_acquire);
    // Recorded whether or not a session was found, with the uuid that an acknowledgement will
    // later match.
    state_->records.add(PushRecords::Kind::Sent,
        { { "atMs", state_->now() }, { "uuid", result.uuid }, { "registerId", registerId },
            { "socketCategory", socketCategory }, { "line", result.line }, { "delivered", result.delivered } });
    if (result.delivered)
        asio::post(state_->io, [session, line = result.line] { session->write(line); });
    return result;
}

// Writes the bytes exactly as given, with no envelope and no newline added; only the log entry is
// sanitized.
bool PushChannel::sendRaw(const std::string& registerId, std::string bytes)
{
    auto session = state_->find(registerId);
    const bool delivered = session != nullptr && state_->running.load(std::memory_order_acquire);
    state_->records.add(PushRecords::Kind::Sent,
        { { "atMs", state_->now() }, { "registerId", registerId }, { "raw", true }, { "bytes", bytes.size() },
            { "line", FormDecoding::sanitizeUtf8(bytes) }, { "delivered", delivered } });
    if (delivered)
        asio::post(state_->io, [session, bytes = std::move(bytes)]() mutable { session->write(std::move(bytes)); });
    return delivered;
}

bool PushChannel::disconnect(const std::string& registerId)
{
    auto session = state_->find(registerId);
    if (!session)
        return false;
    // Returning true means the close was posted to the io thread, not that it has already
    // happened.
    asio::post(state_->io, [session] { session->close("closed by the control port"); });
    return true;
}

nlohmann::json PushChannel::sessions() const
{
    nlohmann::json list = nlohmann::json::array();
    std::lock_guard lock(state_->mutex);
    // Only registered sessions are listed, each with its identifier decoded to a pin.
    for (const auto& [registerId, weak] : state_->byRegisterId)
        if (auto s = weak.lock())
            list.push_back({ { "registerId", registerId }, { "pin", pinOf(registerId) }, { "session", s->id() },
                { "peer", s->peer() }, { "deviceId", s->deviceId() } });
    return list;
}

PushRecords& PushChannel::records() { return state_->records; }

void PushChannel::setRegistrationListener(std::function<void(const std::string& registerId)> listener)
{
    // Must be set before `start`; the io thread reads it without a lock.
    state_->onRegistered = std::move(listener);
}

void PushChannel::setAcknowledgementListener(std::function<void(const std::string& uuid)> listener)
{
    state_->onAcknowledged = std::move(listener);
}

void PushChannel::installAckRoute(ServiceHost& host)
{
    host.get("/message/reply", [state = state_](ServiceCall& call) {
        // The form is read from the query string, and a refusal from the decoder is returned as it
        // stands.
        const DecodedForm form = DecodedForm::decode(call, call.rawQuery(), DecodedForm::Refusal::Plain);
        if (form.refusal)
            return *form.refusal;
        const std::string uuid = form.text("uuid");
        if (uuid.empty())
            return Envelope::error(ReplyCode::MissingParameter, "缺少参数：uuid");
        // The records decide whether the uuid belongs to a sent message. The acknowledgement is
        // logged either way, but only a known uuid reaches the listener and gets an ok reply.
        const bool known = state->records.acknowledge(uuid, state->now());
        state->records.add(PushRecords::Kind::Ack,
            { { "atMs", state->now() }, { "uuid", uuid }, { "registerAppId", form.text("registerAppId") },
                { "registerId", form.text("registerId") }, { "pin", pinOf(form.text("registerId")) },
                { "type", form.text("type") }, { "socketCategory", form.text("socketCategory") }, { "known", known } });
        if (!known)
            return Envelope::error(ReplyCode::InvalidParameter, "消息不存在");
        if (state->onAcknowledged)
            state->onAcknowledged(uuid);
        return Envelope::ok(nullptr);
    });
}

} // namespace backend
