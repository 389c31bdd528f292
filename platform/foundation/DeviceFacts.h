#pragma once

// The facts about the simulated phone that the platform reports: system name and version, model,
// machine identifier, the vendor identifier, the screen's size in points and its scale, the
// locale and the time zone. One record per process, set by the device layer when it starts a
// phone and by tests; `UIDevice`, `NSTimeZone::systemTimeZone` and the date formatters read it.
//
//   DeviceFacts facts = DeviceFacts::current();
//   facts.systemVersion = "7.1";
//   DeviceFacts::setCurrent(facts);

#include <string>
#include <vector>

namespace platform {

struct DeviceFacts {
    std::string systemName = "iPhone OS";
    std::string systemVersion = "8.1.2";
    std::string model = "iPhone";
    std::string localizedModel = "iPhone";
    std::string name = "iPhone";
    // The hardware model identifier ("hw.machine"), which display-name tables map.
    std::string machine = "iPhone6,2";
    std::string identifierForVendor = "6F1A3C2E-8B4D-4E7A-9C15-2D3E4F5A6B7C";
    double screenWidth = 320; // points
    double screenHeight = 568; // points
    double screenScale = 2;
    std::string localeIdentifier = "zh_CN";
    std::vector<std::string> preferredLanguages = { "zh-Hans" };
    // An IANA name ("Asia/Shanghai") or any name `NSTimeZone::timeZoneWithName` reads.
    std::string timeZoneName = "Asia/Shanghai";
    // A UIDeviceOrientation value; portrait.
    int orientation = 1;

    static DeviceFacts current();
    static void setCurrent(DeviceFacts facts);
    // Puts the defaults above back.
    static void resetForTesting();
};

} // namespace platform
