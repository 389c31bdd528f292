#pragma once

// The bridge from the Natter facade to its statistics module: the registration starts it with the
// application's key and the facade tells it of every entry into the background.
//
// FIXME: the statistics module itself (sessions, event store, strategies, upload) is not built;
// until it is, the bridge keeps the key it was started with and counts the background entries, so
// the registration's calls are seen. Both belong to the calling application's process.

#include <optional>
#include <string>

class STANT {
public:
    STANT() = delete;

    // The statistics key is "INTOP" followed by the AppID.
    static void startWithAppkey(const std::string& appID);
    static void onBackground();

    static std::optional<std::string> appKey();
    static int backgroundCount();
};
