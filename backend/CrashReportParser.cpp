#include "backend/CrashReportParser.h"

#include <algorithm>
#include <limits>

namespace backend {
namespace {

struct Marker {
    size_t pos;  // of the '&'
    size_t key;  // index into knownKeys()
    size_t valueStart;
};

constexpr size_t kMaxCombinations = 4096;

bool isFreeText(const std::string& key)
{
    return key == "totalexceptionMsg" || key == "exceptionMsg" || key == "userName" ||
           key == "deviceName" || key == "appName";
}

bool isNumber(const std::string& key)
{
    return key == "createTimeL" || key == "exceptionType";
}

long penalty(const std::string& key, const std::string& value)
{
    long p = 0;
    if (isNumber(key)) {
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            p += 100;
    }
    if (!isFreeText(key) && (value.find('\n') != std::string::npos || value.find('&') != std::string::npos))
        p += 10;
    return p;
}

}  // namespace

const std::vector<std::string>& CrashReportParser::knownKeys()
{
    static const std::vector<std::string> keys = {
        "totalexceptionMsg", "exceptionMsg", "packageName", "deviceId",   "exceptionType",
        "deviceName",        "osName",       "osVersion",   "appName",    "appVersion",
        "deviceScreen",      "createTimeL",  "userName"};
    return keys;
}

CrashReport CrashReportParser::parse(const std::string& body)
{
    const auto& keys = knownKeys();
    // Every place where a known key could start.
    std::vector<std::vector<Marker>> candidates(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string needle = "&" + keys[k] + "=";
        for (size_t pos = body.find(needle); pos != std::string::npos; pos = body.find(needle, pos + 1))
            candidates[k].push_back({pos, k, pos + needle.size()});
    }

    // Choose one occurrence per present key; enumerate the combinations (bounded).
    std::vector<size_t> present;
    size_t combinations = 1;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!candidates[k].empty()) {
            present.push_back(k);
            combinations = std::min(kMaxCombinations + 1, combinations * candidates[k].size());
        }

    CrashReport best;
    long bestPenalty = std::numeric_limits<long>::max();
    size_t bestReportLength = 0;
    std::vector<size_t> choice(present.size(), 0);
    for (size_t n = 0; n < std::min(combinations, kMaxCombinations); ++n) {
        std::vector<Marker> markers;
        for (size_t i = 0; i < present.size(); ++i)
            markers.push_back(candidates[present[i]][choice[i]]);
        std::sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) { return a.pos < b.pos; });
        bool overlapping = false;
        for (size_t i = 1; i < markers.size(); ++i)
            if (markers[i].pos < markers[i - 1].valueStart)
                overlapping = true;
        if (!overlapping) {
            CrashReport report;
            long p = markers.empty() || markers.front().pos == 0 ? 0 : 50;
            size_t reportLength = 0;
            for (size_t i = 0; i < markers.size(); ++i) {
                const size_t end = i + 1 < markers.size() ? markers[i + 1].pos : body.size();
                const std::string value = body.substr(markers[i].valueStart, end - markers[i].valueStart);
                p += penalty(keys[markers[i].key], value);
                if (markers[i].key == 0)
                    reportLength = value.size();
                report.fields[keys[markers[i].key]] = value;
            }
            if (p < bestPenalty || (p == bestPenalty && reportLength > bestReportLength)) {
                bestPenalty = p;
                bestReportLength = reportLength;
                best = std::move(report);
            }
        }
        // Next combination (mixed-radix counter).
        for (size_t i = 0; i < choice.size(); ++i) {
            if (++choice[i] < candidates[present[i]].size())
                break;
            choice[i] = 0;
        }
    }
    for (const auto& key : keys)
        if (!best.fields.contains(key))
            best.missing.push_back(key);
    return best;
}

}  // namespace backend
