/*
 * Splits an upload body into the known fields by choosing one occurrence of each "&key=" marker.
 * `parse` collects every occurrence of each key and walks the combinations with a mixed-radix
 * counter. It scores each non-overlapping reading with `ValueJudge`, whose prefix counts make each
 * value check two look-ups. The lowest penalty wins, and ties go to the longest totalexceptionMsg
 * value. Each value runs from its marker to the next chosen marker, or to the end of the body.
 */
#include "backend/fieldtools/CrashReportParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace backend {
namespace {

// One occurrence of "&key=" in the body. `valueStart` is the first index after its '='.
struct Marker {
    size_t pos; // of the '&'
    size_t key; // index into knownKeys()
    size_t valueStart;
};

// Cap on the readings judged. When the product of the occurrence counts is larger, only the first
// kMaxCombinations in counter order are tried.
constexpr size_t kMaxCombinations = 4096;

// Keys whose values may hold line feeds and '&' without penalty.
bool isFreeText(const std::string& key)
{
    return key == "totalexceptionMsg" || key == "exceptionMsg" || key == "userName" || key == "deviceName"
        || key == "appName";
}

bool isNumber(const std::string& key) { return key == "createTimeL" || key == "exceptionType"; }

// Counts of characters that make a value implausible, before each position of the body, so that
// judging one value is two look-ups however long it is: the search below judges up to
// kMaxCombinations readings of a body that may be a megabyte long.
class ValueJudge {
public:
    explicit ValueJudge(const std::string& body)
        : nonDigits_(body.size() + 1, 0)
        , breaks_(body.size() + 1, 0)
    {
        for (size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            nonDigits_[i + 1] = nonDigits_[i] + (c < '0' || c > '9');
            breaks_[i + 1] = breaks_[i] + (c == '\n' || c == '&');
        }
    }

    // Judges body[begin, end) by comparing the prefix counts at its two ends. A numeric key that
    // is empty or holds a non-digit costs 100. A short field that holds a line feed or '&' costs
    // 10. For example, a createTimeL value of "12\n" costs 110.
    long penalty(const std::string& key, size_t begin, size_t end) const
    {
        long p = 0;
        if (isNumber(key) && (begin == end || nonDigits_[end] != nonDigits_[begin]))
            p += 100;
        if (!isFreeText(key) && breaks_[end] != breaks_[begin])
            p += 10;
        return p;
    }

private:
    std::vector<uint32_t> nonDigits_;
    std::vector<uint32_t> breaks_;
};

} // namespace

const std::vector<std::string>& CrashReportParser::knownKeys()
{
    static const std::vector<std::string> keys
        = { "totalexceptionMsg", "exceptionMsg", "packageName", "deviceId", "exceptionType", "deviceName", "osName",
              "osVersion", "appName", "appVersion", "deviceScreen", "createTimeL", "userName" };
    return keys;
}

CrashReport CrashReportParser::parse(const std::string& body)
{
    const auto& keys = knownKeys();
    // Every place where a known key could start.
    std::vector<std::vector<Marker>> candidates(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        // The leading '&' keeps "&exceptionMsg=" from matching inside "&totalexceptionMsg=".
        // Searching on from pos + 1 also finds occurrences that overlap.
        const std::string needle = "&" + keys[k] + "=";
        for (size_t pos = body.find(needle); pos != std::string::npos; pos = body.find(needle, pos + 1))
            candidates[k].push_back({ pos, k, pos + needle.size() });
    }

    // Choose one occurrence per present key; enumerate the combinations (bounded).
    std::vector<size_t> present;
    size_t combinations = 1;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!candidates[k].empty()) {
            present.push_back(k);
            // The product saturates at one past the cap, so it cannot overflow. Keys with no
            // occurrence add no factor.
            combinations = std::min(kMaxCombinations + 1, combinations * candidates[k].size());
        }

    const ValueJudge judge(body);
    std::vector<Marker> best;
    long bestPenalty = std::numeric_limits<long>::max();
    size_t bestReportLength = 0;
    std::vector<size_t> choice(present.size(), 0);
    std::vector<Marker> markers;
    for (size_t n = 0; n < std::min(combinations, kMaxCombinations); ++n) {
        markers.clear();
        for (size_t i = 0; i < present.size(); ++i)
            markers.push_back(candidates[present[i]][choice[i]]);
        std::sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) { return a.pos < b.pos; });
        bool overlapping = false;
        // A reading is dropped when a marker starts before the previous marker's value does, that
        // is, inside its "&key=".
        for (size_t i = 1; i < markers.size(); ++i)
            if (markers[i].pos < markers[i - 1].valueStart)
                overlapping = true;
        if (!overlapping) {
            // Text before the first marker belongs to no field, so such a reading starts with a
            // penalty of 50.
            long p = markers.empty() || markers.front().pos == 0 ? 0 : 50;
            size_t reportLength = 0;
            for (size_t i = 0; i < markers.size(); ++i) {
                const size_t end = i + 1 < markers.size() ? markers[i + 1].pos : body.size();
                p += judge.penalty(keys[markers[i].key], markers[i].valueStart, end);
                if (markers[i].key == 0)
                    reportLength = end - markers[i].valueStart;
            }
            // Key 0 is totalexceptionMsg. The strict comparison keeps the earliest reading on a
            // full tie. With no keys present, the single empty reading wins.
            if (p < bestPenalty || (p == bestPenalty && reportLength > bestReportLength)) {
                bestPenalty = p;
                bestReportLength = reportLength;
                best = markers;
            }
        }
        // Next combination (mixed-radix counter).
        for (size_t i = 0; i < choice.size(); ++i) {
            if (++choice[i] < candidates[present[i]].size())
                break;
            choice[i] = 0;
        }
    }
    CrashReport report;
    for (size_t i = 0; i < best.size(); ++i) {
        const size_t end = i + 1 < best.size() ? best[i + 1].pos : body.size();
        report.fields[keys[best[i].key]] = body.substr(best[i].valueStart, end - best[i].valueStart);
    }
    // A key is missing when the chosen reading has no marker for it. If every reading overlapped,
    // `best` stays empty and every key is missing.
    for (const auto& key : keys)
        if (!report.fields.contains(key))
            report.missing.push_back(key);
    return report;
}

} // namespace backend
