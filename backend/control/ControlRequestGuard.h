#pragma once

// What keeps a web page in the developer's browser from driving the control surfaces (the
// back-end's control port, the simulator's API): a browser lets any page send simple requests to
// loopback, and by DNS rebinding read their answers. So a control surface answers a request only
// when
//  - its Host names a loopback address ("localhost", 127.x.y.z, [::1]) with the port it came in
//    on, which a rebound name never does (or any host, where the simulator was told to serve the
//    network);
//  - its Origin, when it has one, is the page of that same host and port, the simulator's own
//    page: a browser sends Origin with every cross-site request;
//  - a body it reads as JSON comes as application/json, which no page can send to another site
//    without the browser asking the server first.
// Everything else is refused before any route runs.

#include <cstdint>
#include <optional>
#include <string>

namespace backend {

struct ControlRequest {
    std::string method;
    // Empty when the request has no such header.
    std::string host;
    std::optional<std::string> origin;
    std::string contentType;
    bool hasBody = false;
    // The port the request came in on.
    std::uint16_t localPort = 0;
};

struct ControlRefusal {
    int status = 403;
    std::string error;
};

enum class RemoteHosts { Refused, Allowed };

// Nothing when the request may be served; else the status (403 or 415) and why.
std::optional<ControlRefusal> refusalOfControlRequest(const ControlRequest& request,
    RemoteHosts remoteHosts = RemoteHosts::Refused);

// Whether `address` is a loopback address or name ("localhost", 127.x.y.z, "::1", "[::1]").
bool isLoopbackAddress(const std::string& address);

} // namespace backend
