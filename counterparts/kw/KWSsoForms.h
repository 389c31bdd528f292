#pragma once

// KW's own reading and writing of the login through KW: the request address
// "mkwOpensdkSSoLogin://SSoLogin/<callback scheme>/<board>?generalpastboard=1|0", the request
// left as a keyed archive of a dictionary (on the general pasteboard under the type <board>, or
// on the board named <board> under "orappDataType"), and the answer written back the same way
// and carried by "<callback scheme>://orapp/<board>/0?generalpastboard=1|0". Written apart from
// the library on purpose (the archive is walked by KWForms' reader), so that each side catches
// the other's faults.
//
// The request comes from another application: anything that does not read is reported in
// `problems`, never a crash.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {
class NSURL;
} // namespace platform

namespace counterparts::kw {

inline constexpr char ssoLoginScheme[] = "mkwOpensdkSSoLogin";
inline constexpr char ssoNamedBoardType[] = "orappDataType";

struct SsoLoginRequest {
    std::string callbackScheme;
    std::string board;
    bool generalPasteboard = false;
    // "none" (no item), "unreadable" or "read".
    std::string state = "none";
    // The request's dictionary as read.
    nlohmann::json values = nlohmann::json::object();
    std::optional<std::string> appId;
    std::optional<std::string> appName;
    std::vector<std::string> scope;
    std::vector<std::string> problems;

    // KW can ask its user: a scheme to answer to, and a request with an application id.
    bool readable() const { return problems.empty(); }
    // What KW read, as the simulator shows it.
    nlohmann::json view() const;
};

bool isSsoLoginAddress(const platform::NSURL& url);
SsoLoginRequest readSsoLoginRequest(const platform::NSURL& url);
// Leaves `answer` where the request lay; the address that carries it back, or nothing when the
// request named no scheme or board or the answer cannot be written.
std::optional<std::string> writeSsoAnswer(const SsoLoginRequest& request, const nlohmann::json& answer);

} // namespace counterparts::kw
