#pragma once

// Small class helpers of the login library: the packed system version of the request state, the
// network type text, the date text of the keychain store, IPv4 texts, and the double-tap guard of
// the login screen.
//
// The date operations share one formatter ("yyyy-MM-dd HH:mm:ss", the device's time zone when it
// is made), made once for the life of the application's process. The double-tap guard keeps one
// time per application process, the last accepted tap, on the platform's monotonic clock: setting
// the device's clock back or forward neither blocks every tap nor lets a quick second one through.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"

class KPLoginCustomInfoHelper {
public:
    KPLoginCustomInfoHelper() = delete;

    // Packs 1 to 4 integer components so that the last one lands in bits 24-31 and each earlier
    // one in the next lower byte: "8.1.2" with "." gives the bytes 2, 1, 8, 0 (highest first).
    // An absent or empty text, or more than four parts, gives 0.
    static uint32_t getIntFromString(const std::optional<std::string>& text, std::string_view separator);
    // "WIFI", "3G" or "Newwork Not Connected" (the library's text, spelt so), from reachability
    // of the internet connection.
    static std::string getNetworkType();
    static std::optional<std::string> stringFromDate(const std::optional<platform::NSDate>& date);
    static std::optional<platform::NSDate> dateFromString(const std::optional<std::string>& text);
    // The dotted address in network byte order as the address parser stores it; 0 for an absent,
    // empty or unparsable text.
    static uint32_t getIntFromIP4(const std::optional<std::string>& text);
    static std::string getIP4FromInt(uint32_t address);
    // YES when a tap comes less than `intervalMs` (500 when negative) after the last accepted one;
    // the accepted tap's time is kept, a refused one changes nothing.
    static bool fastClicked(double intervalMs);
    static bool fastClicked();

    static constexpr double kDefaultTapIntervalMs = 500;
    static constexpr char kDateFormat[] = "yyyy-MM-dd HH:mm:ss";
};
