#pragma once

// The control port: JSON over HTTP on 127.0.0.1, for the tests and the simulator, never for the
// application. It reads the request log, scripts faults, issues tickets, drives the push channel,
// sets the server clock and the update answer, adds notices and tasks, and resets everything to
// the seed. Every endpoint is listed in backend/README.md.

#include "backend/core/BackendContext.h"
#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace backend {

class FaultTable;
class PickupPushes;
class PushChannel;
class RequestLog;
class ServiceHost;
class UpdateHost;

struct ControlTargets {
    std::shared_ptr<BackendContext> context;
    std::shared_ptr<RequestLog> log;
    std::shared_ptr<FaultTable> faults;
    PushChannel* push = nullptr;
    PickupPushes* pickupPushes = nullptr; // owned by the server, as the push channel  // owned by the server, which
                                          // outlives the control port's host
    UpdateHost* update = nullptr;
    std::function<std::optional<BackendError>()> reset;
    std::function<nlohmann::json()> describe;
};

class ControlPort {
public:
    explicit ControlPort(ControlTargets targets)
        : targets_(std::move(targets))
    {
    }
    void install(ServiceHost& host);

private:
    void installLogAndFaults(ServiceHost& host);
    void installClockAndUpdate(ServiceHost& host);

    ControlTargets targets_;
};

// The JSON body of a control request; nothing when it is not a JSON object.
std::optional<nlohmann::json> controlBody(const std::string& body);
// Control replies: {"ok": true, ...} or {"ok": false, "error": "..."} with a status.
HttpReply controlOk(nlohmann::json value = nlohmann::json::object());
HttpReply controlError(int status, const std::string& why);
// The switches that refuse or accept something take {"refuse": true|false}: the flag, or the
// error reply for a body without one.
std::variant<bool, HttpReply> controlRefuseFlag(const std::string& body);

} // namespace backend
