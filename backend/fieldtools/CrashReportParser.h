#pragma once

// Splits a crash report upload. The phone writes the report record as "&key=value" pairs in no
// fixed order and without any escaping, so the report text itself may hold "&", "=" and line
// feeds. The body is therefore split only where "&" is followed by one of the thirteen known keys
// and "="; when a report happens to contain such a sequence, the reading that keeps the short
// fields plausible (single-line, numeric where numbers belong) and the report text longest wins.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace backend {

struct CrashReport {
    nlohmann::json fields = nlohmann::json::object(); // known key -> value text
    std::vector<std::string> missing; // known keys not found
};

class CrashReportParser {
public:
    static const std::vector<std::string>& knownKeys();
    static CrashReport parse(const std::string& body);
};

} // namespace backend
