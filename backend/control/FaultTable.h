#pragma once

// Scripted faults of the HTTP services, set through the control port so that tests and the
// simulator can see how the application copes with a broken service: another HTTP status, a raw
// body (an HTML error page, nothing at all), a given envelope, a delay, a connection dropped
// before the body, or a hold: the request waits until the fault is released through the control
// port (ScriptedFaults), then gets whatever else the fault says, or the real answer. A fault names a path (exact, or a
// prefix ending in "*"), optionally a method and the service whose host it hits (several hosts serve the same paths),
// and how many requests it hits (-1: until removed). Thread-safe.

#include "backend/control/ScriptedFaults.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct Fault {
    int64_t id = 0;
    std::string path;
    std::string method; // empty: any
    std::string service; // a host's service name ("gateway", "analyticsData"); empty: any
    std::optional<int> status;
    std::optional<std::string> body;
    std::string contentType = "text/html; charset=utf-8";
    std::optional<nlohmann::json> envelope;
    int64_t delayMs = 0;
    bool drop = false;
    bool hold = false;
    int64_t remaining = -1;

    // Whether the fault answers by itself (rather than only delaying the real answer).
    bool answers() const { return drop || body.has_value() || envelope.has_value() || status.has_value(); }
    nlohmann::json toJson() const;
    // Reads a fault from the control port's JSON; nothing with a reason when it is not one.
    static std::optional<Fault> fromJson(const nlohmann::json& value, std::string& why);
};

class FaultTable : public ScriptedFaults<Fault> {
public:
    // The fault for this request, if any, counting the hit.
    std::optional<Fault> take(const std::string& method, const std::string& path, const std::string& service = {});
};

} // namespace backend
