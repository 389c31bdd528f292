#pragma once

// Facts about the phone and small helpers of the analytics library: system, model and machine,
// screen, device identifier, network type, the library's user-defaults values, JSON text, the
// request token and the pin identifier. Every fact is read afresh at each call, from whichever
// queue asks.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QHMA/MAReachability.h"

// The key of the pin identifier and of the pin kept enciphered in the user defaults (DES reads
// its first 8 characters).
inline constexpr char kMAPinKey[] = "3C5E7A9B1D2F4061A8C3E5F7092B4D6E8F10A2C4B6D8E0F2";
// Joined to the request time for the request token of network-abnormal uploads.
inline constexpr char kMARequestTokenKey[] = "k7R#mQ24&x9Lw!Tz";

class MAUtils {
public:
    MAUtils() = delete;

    static std::string getOSVersion();
    static std::string getDeviceModel();
    static std::string getDModel();
    // The phone's machine identifier; "iPhone Simultator" for a simulator's "x86_64" or "i386".
    static std::string machineName();
    // "CFBundleShortVersionString" of the main bundle, "1.0" when absent.
    static std::string getClientVersion();
    // "" when the device has none.
    static std::string getOpenUDID();
    // "WIFI", "4G", "3G", "2G", or "" without a network.
    static std::string getNetWorkType();
    static std::string networkTypeText(MANetworkStatus status);
    // "640*1136": the main screen in pixels.
    static std::string getResolution();
    // Compact JSON text of an object or array; nothing otherwise, and a failed write is logged
    // whatever the debug switch says.
    static std::optional<std::string> stringFromJson(const nlohmann::json& object);
    // The "%@" text of the value, nothing when absent.
    static std::optional<std::string> getUserDefaultValueWithKey(const std::string& key);
    // Stores and synchronises at once.
    static void setUserDefaultValue(const nlohmann::json& value, const std::string& withKey);
    // The pin kept enciphered under "kUserEnPin", deciphered; nothing when none is kept.
    static std::optional<std::string> getUserPin();
    // 32 lower-case hexadecimal digits of MD5(text followed by key).
    static std::string md5(const std::string& text, const std::string& withKey);
    // Base64 of DES(pin) under the pin key; "" for nil or anything that is not a text.
    static std::string getPinID(const nlohmann::json& pin);
};
