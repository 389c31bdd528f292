#include "login/KPLoginCustomInfoHelper.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <vector>

#include "platform/device/Reachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"

namespace {

// The formatter takes the device's time zone when it is made, so each application process makes
// its own, as a relaunched application would.
struct LoginDateFormatter {
    platform::NSDateFormatter formatter;
};

std::shared_ptr<const LoginDateFormatter> sharedDateFormatter()
{
    return platform::ApplicationContext::current()->shared<LoginDateFormatter>([] {
        auto made = std::make_shared<LoginDateFormatter>();
        made->formatter.setDateFormat(KPLoginCustomInfoHelper::kDateFormat);
        return made;
    });
}

// The last accepted tap is the application's: a relaunched application accepts its first tap.
struct TapGuard {
    std::mutex mutex;
    // Seconds on the monotonic clock; nothing before the first accepted tap.
    std::optional<double> lastAcceptedTap;
};

std::shared_ptr<TapGuard> tapGuard()
{
    return platform::ApplicationContext::current()->shared<TapGuard>([] { return std::make_shared<TapGuard>(); });
}

} // namespace

uint32_t KPLoginCustomInfoHelper::getIntFromString(const std::optional<std::string>& text, std::string_view separator)
{
    if (!text || text->empty())
        return 0;
    const std::vector<std::string> parts = separator.empty()
        ? std::vector<std::string> { *text }
        : platform::NSString::componentsSeparatedByString(*text, separator);
    if (parts.empty() || parts.size() > 4)
        return 0;
    // The last part goes to bits 24-31, the one before it to bits 16-23, and so on downwards.
    uint32_t packed = 0;
    unsigned shift = 24;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part, shift -= 8)
        packed += static_cast<uint32_t>(platform::NSString::intValue(*part)) << shift;
    return packed;
}

std::string KPLoginCustomInfoHelper::getNetworkType()
{
    std::shared_ptr<platform::Reachability> reachability = platform::Reachability::reachabilityForInternetConnection();
    switch (reachability ? reachability->currentReachabilityStatus() : platform::NotReachable) {
    case platform::ReachableViaWiFi:
        return "WIFI";
    case platform::ReachableViaWWAN:
        return "3G";
    default:
        return "Newwork Not Connected";
    }
}

std::optional<std::string> KPLoginCustomInfoHelper::stringFromDate(const std::optional<platform::NSDate>& date)
{
    if (!date)
        return std::nullopt;
    return sharedDateFormatter()->formatter.stringFromDate(*date);
}

std::optional<platform::NSDate> KPLoginCustomInfoHelper::dateFromString(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    return sharedDateFormatter()->formatter.dateFromString(*text);
}

uint32_t KPLoginCustomInfoHelper::getIntFromIP4(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return 0;
    in_addr address {};
    if (inet_pton(AF_INET, text->c_str(), &address) != 1)
        return 0;
    return address.s_addr;
}

std::string KPLoginCustomInfoHelper::getIP4FromInt(uint32_t address)
{
    in_addr value {};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &value, text, sizeof text))
        return {};
    return text;
}

bool KPLoginCustomInfoHelper::fastClicked(double intervalMs)
{
    if (intervalMs < 0)
        intervalMs = kDefaultTapIntervalMs;
    const double now = platform::RunLoop::main().monotonicNow();
    const auto guard = tapGuard();
    std::lock_guard lock(guard->mutex);
    if (guard->lastAcceptedTap && (now - *guard->lastAcceptedTap) * 1000 < intervalMs)
        return true;
    guard->lastAcceptedTap = now;
    return false;
}

bool KPLoginCustomInfoHelper::fastClicked() { return fastClicked(kDefaultTapIntervalMs); }
