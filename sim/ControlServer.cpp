#include "sim/ControlServer.h"

#include "backend/analytics/AnalyticsCollector.h"
#include "backend/control/ControlRequestGuard.h"
#include "backend/natterstats/NatterStatsCollector.h"

#include "sim/DeviceSettings.h"
#include "sim/ElasticTaskQueue.h"
#include "sim/FontFile.h"
#include "sim/MainThreadCall.h"
#include "sim/PageAssets.h"
#include "sim/Simulator.h"

#include "backend/core/BackendServer.h"
#include "backend/core/ListingPage.h"
#include "backend/core/RequestLog.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/FontEngine.h"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/socket.h>

namespace sim {

namespace {

// How long a watching page's connection waits for a new screen before it sends a comment line,
// which is how a closed connection is noticed.
constexpr std::chrono::seconds keepAliveInterval { 10 };
// More threads than the default pool: every open page holds one for its screen stream. They are
// started as needed and end when idle.
constexpr std::size_t serverThreads = 32;

void answerJSON(httplib::Response& response, int status, const nlohmann::json& body)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

void answerError(httplib::Response& response, int status, const std::string& error)
{
    answerJSON(response, status, { { "ok", false }, { "error", error } });
}

// The main loop did not answer in time: something on it is stuck.
void answerMainLoopBusy(httplib::Response& response)
{
    answerError(response, 503, "the phone's main loop did not answer in time");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    if (in)
        bytes << in.rdbuf();
    return bytes.str();
}

std::uint64_t unsignedParameter(const httplib::Request& request, const char* name)
{
    if (!request.has_param(name))
        return 0;
    const auto value = request.get_param_value(name);
    std::uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10)
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

struct ActionAnswer {
    ActionResult result;
    bool settled = false;
    // What still ran when the answer went.
    std::vector<std::string> pending;
};

} // namespace

ControlServer::ControlServer(Simulator& simulator)
    : simulator_(simulator)
    , server_(std::make_unique<httplib::Server>())
    , fontFile_(standaloneFont(readFile(platform::detail::FontEngine::fontFilePath())).value_or(std::string()))
{
    server_->new_task_queue = [] { return new ElasticTaskQueue(serverThreads); };
    // Without it a reply on a kept-alive connection waits on the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // The library's default lets a second simulator share the port (SO_REUSEPORT), and the two
    // would split the page's connections between them: reuse an address, never a live port.
    server_->set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every request passes the guard before its route: a page from another site, or one reached
    // by a rebound name, must not drive the phone or read the request log.
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        const backend::ControlRequest asked { request.method, request.get_header_value("Host"),
            request.has_header("Origin") ? std::optional(request.get_header_value("Origin")) : std::nullopt,
            request.get_header_value("Content-Type"),
            // The body is not read yet: its framing says whether one comes.
            request.has_header("Transfer-Encoding")
                || (request.get_header_value("Content-Length") != "0"
                    && !request.get_header_value("Content-Length").empty()),
            static_cast<std::uint16_t>(request.local_port) };
        const auto refusal = backend::refusalOfControlRequest(asked, remoteHosts_);
        if (!refusal)
            return httplib::Server::HandlerResponse::Unhandled;
        answerError(response, refusal->status, refusal->error);
        return httplib::Server::HandlerResponse::Handled;
    });
    addPageRoutes();
    addScreenRoutes();
    addActionRoutes();
    addLogRoutes();
    addDeviceRoutes();
    addCounterpartRoutes();
}

ControlServer::~ControlServer() { stop(); }

platform::Result<std::uint16_t> ControlServer::bind(const std::string& host, std::uint16_t port)
{
    int bound = port;
    if (port == 0)
        bound = server_->bind_to_any_port(host);
    else if (!server_->bind_to_port(host, port))
        bound = -1;
    if (bound <= 0)
        return platform::NSError("fieldlark.simulator", 2,
            { { platform::NSLocalizedDescriptionKey,
                "cannot listen on " + host + ":" + std::to_string(port)
                    + " (is another simulator running? --port chooses another)" } });
    bound_ = true;
    remoteHosts_ = backend::isLoopbackAddress(host) ? backend::RemoteHosts::Refused : backend::RemoteHosts::Allowed;
    return static_cast<std::uint16_t>(bound);
}

void ControlServer::listen()
{
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
}

void ControlServer::stop()
{
    // A port bound by a simulator that failed to start is let go the way a served one is.
    if (!thread_.joinable() && bound_)
        listen();
    if (!thread_.joinable())
        return;
    bound_ = false;
    // The server's pool joins its handlers, and a handler may be waiting for the main loop.
    std::atomic<bool> stopped { false };
    std::thread joiner([&] {
        thread_.join();
        stopped = true;
    });
    // A server told to stop before its listening has begun would not hear it: tell it until the
    // listening ends.
    platform::RunLoop::main().runUntil(
        [&] {
            server_->stop();
            return stopped.load();
        },
        60);
    joiner.join();
}

void ControlServer::addPageRoutes()
{
    server_->Get("/", [](const httplib::Request&, httplib::Response& response) {
        const auto page = PageAssets::indexHtml();
        response.set_content(page.data(), page.size(), "text/html; charset=utf-8");
    });
    server_->Get("/phone.js", [](const httplib::Request&, httplib::Response& response) {
        const auto script = PageAssets::phoneScript();
        response.set_content(script.data(), script.size(), "text/javascript; charset=utf-8");
    });
    server_->Get("/draw.js", [](const httplib::Request&, httplib::Response& response) {
        const auto script = PageAssets::drawScript();
        response.set_content(script.data(), script.size(), "text/javascript; charset=utf-8");
    });
    server_->Get("/phone.css", [](const httplib::Request&, httplib::Response& response) {
        const auto style = PageAssets::phoneStyle();
        response.set_content(style.data(), style.size(), "text/css; charset=utf-8");
    });
    server_->Get("/font/phone.ttf", [this](const httplib::Request&, httplib::Response& response) {
        if (fontFile_.empty())
            return answerError(response, 404, "the phone's font file is missing or unreadable (fonts-wqy-microhei)");
        response.set_header("Cache-Control", "max-age=86400");
        response.set_content(fontFile_, "font/ttf");
    });
    // Browsers ask for an icon; the page has none to give.
    server_->Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
}

void ControlServer::addScreenRoutes()
{
    server_->Get("/api/screen", [this](const httplib::Request&, httplib::Response& response) {
        auto screen = callOnMainThread<std::string>(
            // The screen as it shows now: a notice fading out, or a screen sliding in, is part of it.
            [this](std::function<void(std::string)> reply) { reply(simulator_.publishScreen().dump()); }, 60);
        if (!screen)
            return answerMainLoopBusy(response);
        response.set_header("Cache-Control", "no-store");
        response.set_content(*screen, "application/json; charset=utf-8");
    });
    server_->Get("/api/events",
        [this](const httplib::Request&, httplib::Response& response) { streamScreens(response); });
    server_->Get(R"(/api/image/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto id = std::strtoull(request.matches[1].str().c_str(), nullptr, 10);
        auto image = callOnMainThread<
            std::optional<ImageBytes>>([this, id](std::function<void(std::optional<ImageBytes>)>
                                               reply) { reply(simulator_.screen().imageWithId(id)); },
            10);
        if (!image)
            return answerMainLoopBusy(response);
        if (!*image)
            return answerError(response, 404, "no image with id " + std::to_string(id) + " is on screen");
        response.set_header("Cache-Control", "max-age=3600");
        response.set_content((*image)->bytes, (*image)->contentType.c_str());
    });
}

void ControlServer::streamScreens(httplib::Response& response)
{
    response.set_header("Cache-Control", "no-store");
    auto sent = std::make_shared<std::uint64_t>(0);
    auto& feed = simulator_.feed();
    feed.addWatcher();
    response.set_chunked_content_provider(
        "text/event-stream",
        [&feed, sent](std::size_t, httplib::DataSink& sink) {
            // The first frame goes out at once, so a page that opens shows the screen straight away.
            auto frame = *sent == 0 && feed.latest().version > 0 ? std::optional(feed.latest())
                                                                 : feed.waitForNewer(*sent, keepAliveInterval);
            if (feed.isClosed())
                return false;
            if (!frame) {
                static const std::string keepAlive = ": still here\n\n";
                return sink.write(keepAlive.data(), keepAlive.size());
            }
            *sent = frame->version;
            const std::string event
                = "id: " + std::to_string(frame->version) + "\nevent: screen\ndata: " + frame->json + "\n\n";
            return sink.write(event.data(), event.size());
        },
        [&feed](bool) { feed.removeWatcher(); });
}

void ControlServer::act(const httplib::Request& request, httplib::Response& response, Action action)
{
    auto body = request.body.empty() ? nlohmann::json::object() : nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return answerError(response, 400, "the body must be a JSON object");
    const auto wait = body.find("wait");
    if (wait != body.end() && !wait->is_boolean())
        return answerError(response, 400, "\"wait\" must be true or false");
    // A person's click does not wait for the phone; a script's call does, unless it says not to.
    const bool waits = wait == body.end() || wait->get<bool>();
    auto answer = callOnMainThread<ActionAnswer>(
        [this, body = std::move(body), action, waits](std::function<void(ActionAnswer)> reply) {
            auto result = (simulator_.actions().*action)(body);
            // What the action changed at once goes to the page at once; the settled screen follows.
            if (result.ok())
                simulator_.publishScreen();
            if (!waits)
                return reply({ result, false, simulator_.pendingWork() });
            simulator_.whenSettled([this, reply, result](bool settled) {
                reply({ result, settled, settled ? std::vector<std::string>() : simulator_.pendingWork() });
            });
        },
        60);
    if (!answer)
        return answerMainLoopBusy(response);
    auto json = answer->result.toJSON();
    json["settled"] = answer->settled;
    if (!answer->settled)
        json["pending"] = answer->pending;
    answerJSON(response, answer->result.status, json);
}

void ControlServer::addActionRoutes()
{
    const std::pair<const char*, Action> routes[] = {
        { "/api/tap", &PhoneActions::tap },
        { "/api/type", &PhoneActions::type },
        { "/api/scroll", &PhoneActions::scroll },
        { "/api/drag", &PhoneActions::drag },
        { "/api/pull", &PhoneActions::pull },
        { "/api/alert", &PhoneActions::alert },
        { "/api/app", &PhoneActions::app },
        { "/api/openurl", &PhoneActions::openURL },
        { "/api/network", &PhoneActions::network },
        { "/api/pinch", &PhoneActions::pinch },
    };
    for (const auto& [path, action] : routes)
        server_->Post(path, [this, action = action](const httplib::Request& request, httplib::Response& response) {
            act(request, response, action);
        });
}

void ControlServer::addDeviceRoutes()
{
    using Change = DeviceAnswer (*)(platform::Device&, const nlohmann::json&);
    const std::pair<const char*, Change> routes[] = {
        { "/api/photos", &addAlbumPhoto },
        { "/api/device", &setDeviceFacts },
    };
    for (const auto& [path, change] : routes) {
        server_->Post(path, [this, change = change](const httplib::Request& request, httplib::Response& response) {
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (body.is_discarded() || !body.is_object())
                return answerError(response, 400, "the body must be a JSON object");
            auto answer = callOnMainThread<DeviceAnswer>(
                [this, body = std::move(body), change](std::function<void(DeviceAnswer)> reply) {
                    const auto device = simulator_.device();
                    if (!device)
                        return reply({ 409, { { "ok", false }, { "error", "the phone has not started" } } });
                    reply(change(*device, body));
                },
                10);
            if (!answer)
                return answerMainLoopBusy(response);
            answerJSON(response, answer->status, answer->body);
        });
    }
    server_->Get("/api/device", [this](const httplib::Request&, httplib::Response& response) {
        auto facts = callOnMainThread<nlohmann::json>(
            [this](std::function<void(nlohmann::json)> reply) {
                const auto device = simulator_.device();
                reply(device ? deviceFacts(*device)
                             : nlohmann::json { { "ok", false }, { "error", "the phone has not started" } });
            },
            10);
        if (!facts)
            return answerMainLoopBusy(response);
        answerJSON(response, 200, *facts);
    });
}

// GET /api/counterparts/<name>: the counterpart's log. POST: {"installed": false|true} deletes it
// with its sandbox or installs it again; any other keys steer its next answers (see Counterpart).
void ControlServer::addCounterpartRoutes()
{
    static const char path[] = R"(/api/counterparts/([a-z]+))";
    server_->Get(path, [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        auto answer = callOnMainThread<DeviceAnswer>(
            [this, name](std::function<void(DeviceAnswer)> reply) {
                const auto* counterpart = simulator_.counterpart(name);
                auto* phone = simulator_.phone();
                if (!counterpart || !phone)
                    return reply({ 404, { { "ok", false }, { "error", "no counterpart " + name } } });
                reply({ 200, counterpart->describe(phone->isApplicationInstalled(counterpart->bundleIdentifier)) });
            },
            10);
        if (!answer)
            return answerMainLoopBusy(response);
        answerJSON(response, answer->status, answer->body);
    });
    server_->Post(path, [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return answerError(response, 400, "the body must be a JSON object");
        auto answer = callOnMainThread<DeviceAnswer>(
            [this, name, body = std::move(body)](std::function<void(DeviceAnswer)> reply) {
                const auto* counterpart = simulator_.counterpart(name);
                auto* phone = simulator_.phone();
                if (!counterpart || !phone)
                    return reply({ 404, { { "ok", false }, { "error", "no counterpart " + name } } });
                const auto refuse = [&](const std::string& reason) {
                    reply({ 400, { { "ok", false }, { "error", reason } } });
                };
                std::optional<bool> installed;
                if (body.contains("installed")) {
                    if (!body["installed"].is_boolean())
                        return refuse("\"installed\" is true or false");
                    installed = body["installed"].get<bool>();
                }
                auto steering = body;
                steering.erase("installed");
                if (!installed && steering.empty())
                    return refuse("give \"installed\" or what the counterpart answers next");
                if (!steering.empty())
                    if (const auto error = counterpart->configure(steering))
                        return refuse(*error);
                if (installed && *installed != phone->isApplicationInstalled(counterpart->bundleIdentifier)) {
                    auto done = *installed ? counterpart->install(*phone)
                                           : phone->deleteApplication(counterpart->bundleIdentifier);
                    if (!done.hasValue())
                        return reply({ 500, { { "ok", false }, { "error", done.error().localizedDescription() } } });
                }
                reply({ 200, counterpart->describe(phone->isApplicationInstalled(counterpart->bundleIdentifier)) });
            },
            10);
        if (!answer)
            return answerMainLoopBusy(response);
        answerJSON(response, answer->status, answer->body);
    });
}

void ControlServer::addLogRoutes()
{
    server_->Get("/api/log", [this](const httplib::Request& request, httplib::Response& response) {
        const auto lines = simulator_.log().lines();
        const auto since = std::min<std::uint64_t>(unsignedParameter(request, "since"), lines.size());
        answerJSON(response, 200,
            { { "lines", std::vector<std::string>(lines.begin() + static_cast<long>(since), lines.end()) },
                { "next", lines.size() } });
    });
    server_->Get("/api/system", [this](const httplib::Request&, httplib::Response& response) {
        auto requests = callOnMainThread<std::string>([this](std::function<void(std::string)>
                                                              reply) { reply(simulator_.systemRequests().dump()); },
            10);
        if (!requests)
            return answerMainLoopBusy(response);
        response.set_header("Cache-Control", "no-store");
        response.set_content(*requests, "application/json; charset=utf-8");
    });
    server_->Get("/api/backend/requests", [this](const httplib::Request& request, httplib::Response& response) {
        auto* backend = simulator_.backend();
        if (!backend)
            return answerError(response, 404, "the back-end runs apart; its control port keeps its request log");
        nlohmann::json requests = nlohmann::json::array();
        for (const auto& entry : backend->requestLog().since(unsignedParameter(request, "since"),
                 request.has_param("path") ? request.get_param_value("path") : std::string()))
            requests.push_back(entry.toJson());
        answerJSON(response, 200, { { "requests", std::move(requests) }, { "last", backend->requestLog().lastSeq() } });
    });
    server_->Get("/api/backend/analytics", [this](const httplib::Request& request, httplib::Response& response) {
        auto* backend = simulator_.backend();
        if (!backend)
            return answerError(response, 404, "the back-end runs apart; its control port lists the analytics uploads");
        backend::ListingPage page;
        page.since = static_cast<int64_t>(unsignedParameter(request, "since"));
        auto uploads = backend->analytics().uploadsSince(page);
        if (!uploads.hasValue())
            return answerError(response, 500, uploads.error().message);
        answerJSON(response, 200, { { "uploads", std::move(uploads).value() } });
    });
    server_->Get("/api/backend/natter-stats", [this](const httplib::Request& request, httplib::Response& response) {
        auto* backend = simulator_.backend();
        if (!backend)
            return answerError(response, 404, "the back-end runs apart; its control port lists the Natter statistics");
        backend::ListingPage page;
        page.since = static_cast<int64_t>(unsignedParameter(request, "since"));
        auto uploads = backend->natterStats().uploadsSince(page);
        if (!uploads.hasValue())
            return answerError(response, 500, uploads.error().message);
        auto events = backend->natterStats().eventsSince(page, std::nullopt, std::nullopt);
        if (!events.hasValue())
            return answerError(response, 500, events.error().message);
        answerJSON(response, 200,
            { { "uploads", std::move(uploads).value() }, { "events", std::move(events).value() } });
    });
}

} // namespace sim
