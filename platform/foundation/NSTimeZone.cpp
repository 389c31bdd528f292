#include "platform/foundation/NSTimeZone.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/TimeZoneRules.h"

namespace platform {

namespace {

constexpr char zoneDirectory[] = "/usr/share/zoneinfo/";
constexpr std::size_t largestZoneFile = 1 << 20;

bool isOffsetDigit(char c) { return c >= '0' && c <= '9'; }

// "+8", "+08", "+0800", "+08:00", "-0530": seconds east of UTC.
std::optional<int> readOffset(std::string_view text)
{
    if (text.empty() || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isOffsetDigit(text[i]))
            digits.push_back(text[i]);
        else if (!(text[i] == ':' && i == 2))
            return std::nullopt;
    }
    int hours = 0;
    int minutes = 0;
    if (digits.size() == 1 || digits.size() == 2) {
        hours = std::stoi(digits);
    } else if (digits.size() == 4) {
        hours = std::stoi(digits.substr(0, 2));
        minutes = std::stoi(digits.substr(2));
    } else {
        return std::nullopt;
    }
    if (hours > 18 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

bool isSafeZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isOffsetDigit(c) || c == '/'
            || c == '_' || c == '-' || c == '+';
        if (!allowed)
            return false;
    }
    return true;
}

std::shared_ptr<const detail::TimeZoneRules> loadZone(const std::string& name)
{
    std::ifstream file(zoneDirectory + name, std::ios::binary);
    if (!file)
        return nullptr;
    std::string bytes(largestZoneFile, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return detail::TimeZoneRules::fromTZif(bytes);
}

std::shared_ptr<const detail::TimeZoneRules> cachedZone(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const detail::TimeZoneRules>> zones;
    std::lock_guard lock(mutex);
    if (const auto found = zones.find(name); found != zones.end())
        return found->second;
    auto rules = loadZone(name);
    if (!rules && name == "Asia/Shanghai")
        rules = detail::TimeZoneRules::fixed(8 * 3600);
    if (rules)
        zones.emplace(name, rules);
    return rules;
}

} // namespace

NSTimeZone::NSTimeZone(std::string name, std::shared_ptr<const detail::TimeZoneRules> rules)
    : name_(std::move(name))
    , rules_(std::move(rules))
{
}

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name)
{
    if (name == "GMT" || name == "UTC")
        return NSTimeZone(std::string(name), detail::TimeZoneRules::fixed(0));
    std::string_view offsetText = name;
    if (offsetText.substr(0, 3) == "GMT" || offsetText.substr(0, 3) == "UTC")
        offsetText.remove_prefix(3);
    if (const std::optional<int> offset = readOffset(offsetText))
        return timeZoneForSecondsFromGMT(*offset);
    if (!isSafeZoneName(name))
        return std::nullopt;
    auto rules = cachedZone(std::string(name));
    if (!rules)
        return std::nullopt;
    return NSTimeZone(std::string(name), std::move(rules));
}

NSTimeZone NSTimeZone::timeZoneForSecondsFromGMT(int seconds)
{
    const int magnitude = std::abs(seconds);
    char name[32];
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600 % 100,
        magnitude / 60 % 60);
    return NSTimeZone(seconds == 0 ? "GMT" : name, detail::TimeZoneRules::fixed(seconds));
}

NSTimeZone NSTimeZone::systemTimeZone()
{
    if (std::optional<NSTimeZone> zone = timeZoneWithName(DeviceFacts::current().timeZoneName))
        return *zone;
    return timeZoneForSecondsFromGMT(0);
}

int NSTimeZone::secondsFromGMTForDate(const NSDate& date) const
{
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        return rules_->offsetAt(0);
    return rules_->offsetAt(static_cast<std::int64_t>(std::floor(seconds)));
}

int NSTimeZone::secondsFromGMT() const { return secondsFromGMTForDate(NSDate::date()); }

std::int64_t NSTimeZone::localSecondsFromUTC(std::int64_t utcSeconds) const
{
    return utcSeconds + rules_->offsetAt(utcSeconds);
}

std::int64_t NSTimeZone::utcSecondsFromLocal(std::int64_t localSeconds) const
{
    return rules_->utcFromLocal(localSeconds);
}

} // namespace platform
