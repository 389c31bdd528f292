#pragma once

// The bridge from the Natter facade to its statistics module: the registration starts the module
// under the statistics key ("INTOP" followed by the AppID), and the facade reports every entry
// into the background as the real-time key-value event "onBackground_NT". One bridge per
// application process.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class STANT {
public:
    static std::shared_ptr<STANT> getInstance();
    // "INTOP" followed by the AppID; nothing (and a warning always written) without one.
    static std::optional<std::string> ConvertNTappkey(const std::optional<std::string>& appID);
    static void startWithAppkey(const std::optional<std::string>& appID);
    static void onBackground();

    STANT() = default;
    STANT(const STANT&) = delete;
    STANT& operator=(const STANT&) = delete;

    std::optional<std::string> appkey() const;
    void setAppkey(std::optional<std::string> appkey);

    // How many background reports this process's bridge has been told of.
    static int backgroundCountForTesting();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> appkey_;
    int backgrounds_ = 0;
};
