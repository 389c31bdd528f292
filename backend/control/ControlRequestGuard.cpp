/*
 * Decides whether a control surface may serve a request, using only its Host, Origin, method and
 * Content-Type. readAuthority splits an authority into a lowercased host and a port, and
 * isOwnLoopback requires a loopback host with the port the request arrived on.
 * refusalOfControlRequest runs the Host, Origin and body-type checks in that order and returns the
 * first refusal.
 */
#include "backend/control/ControlRequestGuard.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace backend {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Authority {
    std::string host;
    std::uint16_t port = 0;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a missing port is HTTP's 80. Nothing for anything
// else (a path, user information, a port that is not a number).
std::optional<Authority> readAuthority(const std::string& text)
{
    Authority authority;
    std::string rest;
    // Brackets are dropped and the host keeps its colons: "[::1]:9000" gives host "::1" and rest
    // ":9000".
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        authority.host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        // Without brackets the first colon splits: "localhost:8080" gives "localhost" and ":8080",
        // while "a:b:c" leaves ":b:c", which then fails as a port.
        const auto colon = text.find(':');
        authority.host = text.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : text.substr(colon);
    }
    if (authority.host.empty() || authority.host.find_first_of("/@?#[] ") != std::string::npos)
        return std::nullopt;
    authority.port = 80;
    if (!rest.empty()) {
        // A bare trailing colon, as in "localhost:", is refused rather than read as port 80.
        if (rest.front() != ':' || rest.size() < 2)
            return std::nullopt;
        const char* begin = rest.data() + 1;
        const char* end = rest.data() + rest.size();
        // from_chars into uint16_t fails above 65535 and on a non-digit start, and `stop` must
        // reach the end, so "80x" is refused too.
        const auto [stop, error] = std::from_chars(begin, end, authority.port);
        if (error != std::errc() || stop != end)
            return std::nullopt;
    }
    authority.host = lowerCase(authority.host);
    return authority;
}

// No authority never matches, and the port must equal the listening one exactly, even when it
// defaulted to 80.
bool isOwnLoopback(const std::optional<Authority>& authority, std::uint16_t localPort)
{
    return authority && authority->port == localPort && isLoopbackAddress(authority->host);
}

// Only these three methods skip the Content-Type check, whether or not they carry a body.
bool readsBody(const std::string& method) { return method != "GET" && method != "HEAD" && method != "OPTIONS"; }

} // namespace

bool isLoopbackAddress(const std::string& address)
{
    std::string host = lowerCase(address);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const auto dot = std::min(host.find('.', at), host.size());
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(host.data() + at, host.data() + dot, value);
        if (error != std::errc() || stop != host.data() + dot || dot == at || value > 255)
            return false;
        if (parts == 0 && value != 127)
            return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

std::optional<ControlRefusal> refusalOfControlRequest(const ControlRequest& request, RemoteHosts remoteHosts)
{
    const std::optional<Authority> host = readAuthority(request.host);
    // With remote hosts refused, the Host must be the port's own loopback. With them allowed, any
    // Host that parses passes, which also keeps `host` set for the Origin comparison below.
    if (remoteHosts == RemoteHosts::Refused ? !isOwnLoopback(host, request.localPort) : !host)
        return ControlRefusal { 403,
            "refused: the Host \"" + request.host + "\" is not this machine's loopback address with port "
                + std::to_string(request.localPort) };
    if (request.origin) {
        const std::string origin = lowerCase(*request.origin);
        constexpr std::string_view scheme = "http://";
        const std::optional<Authority> page
            = origin.starts_with(scheme) ? readAuthority(origin.substr(scheme.size())) : std::nullopt;
        const bool ownPage = remoteHosts == RemoteHosts::Refused
            ? isOwnLoopback(page, request.localPort)
            : page && page->host == host->host && page->port == host->port;
        if (!ownPage)
            return ControlRefusal { 403,
                "refused: requests from the page \"" + *request.origin
                    + "\" are not served; only the simulator's own page may call" };
    }
    if (request.hasBody && readsBody(request.method)) {
        // Parameters after ';' and all whitespace are dropped before comparing, so
        // "Application/JSON; charset=utf-8" is accepted.
        std::string mediaType = lowerCase(request.contentType.substr(0, request.contentType.find(';')));
        mediaType.erase(std::remove_if(mediaType.begin(), mediaType.end(),
                            [](unsigned char c) { return std::isspace(c); }),
            mediaType.end());
        if (mediaType != "application/json")
            return ControlRefusal { 415,
                "refused: the body must be sent as Content-Type: application/json (it came as \"" + request.contentType
                    + "\")" };
    }
    return std::nullopt;
}

} // namespace backend
