#pragma once

// Reads the lines a push client writes. The client writes its registration and heartbeat as
// "{" followed, for each field, by a comma and the field, so the object opens with a comma
// directly after the brace:
//   {,"registerId":"A","registerAppId":"com.qh.hvk.fieldlarkmgr","socketOptType":"1","os":"iOS","deviceId":"B"}
// That is not JSON; exactly that form (and plain JSON objects) is accepted, anything else is not.

#include <nlohmann/json.hpp>

#include <string>

namespace backend {

struct PushLine {
    enum class Kind { Register, Heartbeat, Invalid };
    Kind kind = Kind::Invalid;
    std::string registerId;
    std::string registerAppId;
    std::string os;
    std::string deviceId;
    std::string reason; // why a line is invalid
    nlohmann::json fields = nlohmann::json::object();
};

inline constexpr const char* kPushAppId = "com.qh.hvk.fieldlarkmgr";

class PushLineParser {
public:
    // `line` without its line feed (a trailing carriage return is tolerated).
    static PushLine parse(std::string line);
};

} // namespace backend
