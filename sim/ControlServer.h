#pragma once

// The simulator's HTTP side on one port: the page (/, its script, style and font), the screen
// stream (/api/events, server-sent events) and the control API (/api/...; see README.md). Each
// handler runs on a server thread, hands its work to the main loop and waits for the answer,
// which comes once the loop has settled. Requests from other sites are refused first (see
// ControlRequestGuard).
//
// Made and stopped on the main thread; `stop` keeps the main loop turning while the handlers
// still waiting on it finish.

#include "backend/control/ControlRequestGuard.h"
#include "platform/foundation/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sim {

class Simulator;
class PhoneActions;
struct ActionResult;

class ControlServer {
public:
    explicit ControlServer(Simulator& simulator);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Binds `host`:`port` (0: a free port); answers the port bound. A host that is not a loopback
    // address serves requests naming any host; a loopback one only those naming loopback. Bound first, before the phone
    // is made, so a simulator that cannot have its port leaves the running one alone.
    platform::Result<std::uint16_t> bind(const std::string& host, std::uint16_t port);
    // Serves on the bound port, on the server's own threads.
    void listen();
    void stop();

private:
    using Action = ActionResult (PhoneActions::*)(const nlohmann::json&);

    void addPageRoutes();
    void addScreenRoutes();
    void addActionRoutes();
    void addLogRoutes();
    void addDeviceRoutes();
    void addCounterpartRoutes();
    void act(const httplib::Request& request, httplib::Response& response, Action action);
    void streamScreens(httplib::Response& response);

    // The simulator outlives its server: it destroys the server before anything else it owns.
    Simulator& simulator_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    bool bound_ = false;
    // Set by `bind`, before the server's threads start.
    backend::RemoteHosts remoteHosts_ = backend::RemoteHosts::Refused;
    std::string fontFile_;
};

} // namespace sim
