/*
 * Reads device, bundle, screen, network and user-defaults facts through the platform wrappers and
 * shapes them into the texts the analytics records carry. The pin helpers pair with MADES under
 * one key: getPinID enciphers a pin for records and getUserPin deciphers the copy kept under
 * "kUserEnPin".
 */
#include "QHMA/MAUtils.h"

#include "QHMA/MACheckNetwork.h"
#include "QHMA/MADES.h"
#include "QHMA/MAOpenUDID.h"
#include "QHMA/UIDeviceMACategory.h"
#include "base/Hex.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/security/CommonCrypto.h"
#include "platform/uikit/UIScreen.h"

std::string MAUtils::getOSVersion() { return platform::UIDevice::currentDevice().systemVersion(); }

std::string MAUtils::getDeviceModel() { return platform::UIDevice::currentDevice().model(); }

// Takes the machine through UIDeviceMACategory, while machineName reads the device's own field and
// renames simulators.
std::string MAUtils::getDModel() { return UIDeviceMACategory::machine(platform::UIDevice::currentDevice()); }

std::string MAUtils::machineName()
{
    const std::string machine = platform::UIDevice::currentDevice().machine();
    // Simulator machines are reported under one fixed name; every device name passes through.
    if (machine == "x86_64" || machine == "i386")
        return "iPhone Simultator";
    return machine;
}

std::string MAUtils::getClientVersion()
{
    const auto version = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    if (!version || !version->is_string())
        return "1.0";
    return version->get<std::string>();
}

std::string MAUtils::getOpenUDID() { return MAOpenUDID::value(); }

std::string MAUtils::networkTypeText(MANetworkStatus status)
{
    switch (status) {
    case MAReachableViaWiFi:
        return "WIFI";
    case MAReachableVia4G:
        return "4G";
    case MAReachableVia3G:
        return "3G";
    case MAReachableVia2G:
        return "2G";
    default:
        // MANotReachable and any other value end here.
        return "";
    }
}

std::string MAUtils::getNetWorkType()
{
    return networkTypeText(MACheckNetwork::sharedMACheckNetwork()->internetConnectionStatus());
}

std::string MAUtils::getResolution()
{
    const auto& screen = platform::UIScreen::mainScreen();
    const auto bounds = screen.bounds();
    const double scale = screen.scale();
    // Points times scale, truncated to whole pixels: a 375 by 667 screen at scale 3 gives
    // "1125*2001".
    return std::to_string(static_cast<int>(bounds.size.width * scale)) + "*"
        + std::to_string(static_cast<int>(bounds.size.height * scale));
}

std::optional<std::string> MAUtils::stringFromJson(const nlohmann::json& object)
{
    // Scalars are refused before serialising, so only objects and arrays reach the platform
    // writer.
    if (!object.is_object() && !object.is_array())
        return std::nullopt;
    auto written = platform::NSJSONSerialization::dataWithJSONObject(object);
    if (!written.hasValue()) {
        platform::NSLog("Json encode error: %@", written.error().description());
        return std::nullopt;
    }
    return std::move(written).value();
}

std::optional<std::string> MAUtils::getUserDefaultValueWithKey(const std::string& key)
{
    const auto value = platform::NSUserDefaults::standardUserDefaults()->objectForKey(key);
    if (!value)
        return std::nullopt;
    // Any stored type is answered as its description text, numbers and arrays included.
    return platform::describe(*value);
}

void MAUtils::setUserDefaultValue(const nlohmann::json& value, const std::string& withKey)
{
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    defaults->setObject(value, withKey);
    defaults->synchronize();
}

std::optional<std::string> MAUtils::getUserPin()
{
    const auto stored = platform::NSUserDefaults::standardUserDefaults()->stringForKey("kUserEnPin");
    if (!stored)
        return std::nullopt;
    // A kept value that is not valid Base64 answers an empty text, not nothing.
    return MADES::doDecryptWithString(*stored, kMAPinKey);
}

std::string MAUtils::md5(const std::string& text, const std::string& withKey)
{
    // The key is simply appended: md5("123", "k") hashes "123k".
    const std::string joined = text + withKey;
    unsigned char digest[platform::CC_MD5_DIGEST_LENGTH] = {};
    platform::CC_MD5(joined.data(), static_cast<platform::CC_LONG>(joined.size()), digest);
    return base::hexEncode(digest, base::HexCase::Lower);
}

std::string MAUtils::getPinID(const nlohmann::json& pin)
{
    if (!pin.is_string())
        return "";
    // An encryption that yields no Base64 answers "".
    return MADES::doEncryptWithString(pin.get<std::string>(), kMAPinKey).value_or("");
}
