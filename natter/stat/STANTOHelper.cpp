/*
 * Holds the process's device snapshot and the utilities the statistics module shares. The
 * environment is built once in the constructor by stantoBuildEnv. getUser loads the user record
 * from STANTOStore on first use, keeps it under userMutex_, retags its userType by local day and
 * app version, and stores it back whenever the type changes. ChiperRC4 and GZip are the codecs the
 * dispatcher applies to bodies, and getMacAddress, isWiFiAvailable and fetchSSIDInfo probe the
 * network. getJson is the single JSON writer, returning "" when writing fails.
 */
#include "natter/stat/STANTOHelper.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOOpenUDID.h"
#include "natter/stat/STANTOPasteboard.h"
#include "natter/stat/STANTOStore.h"
#include "natter/stat/STANTOVersion.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Written for an SSID or BSSID that cannot be read.
constexpr char kNotFound[] = "Not Found";

// The local calendar day of a second since 1970 in the device's time zone.
std::int64_t stantoLocalDay(std::int64_t seconds)
{
    const std::int64_t local = platform::NSTimeZone::systemTimeZone().localSecondsFromUTC(seconds);
    // Floors toward minus infinity so that times before the epoch fall on the earlier day: -1
    // gives day -1, 86399 gives day 0 and 86400 gives day 1.
    return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

std::optional<std::string> stantoInfoText(const char* key)
{
    const auto value = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    // Only string values count; a number or a missing key gives nothing.
    if (value && value->is_string())
        return value->get<std::string>();
    return std::nullopt;
}

} // namespace

STANTOEnv stantoBuildEnv()
{
    auto& device = platform::UIDevice::currentDevice();
    STANTOEnv env;
    env.platform = device.systemName();
    env.os_version = device.systemVersion();
    env.modulename = device.model();
    // identifierForVendor is read only when the OS version compares at least "6.0"; otherwise ifv
    // stays empty and events leave it out.
    if (STANTOVersion::compare(env.os_version, "6.0") >= 0)
        env.ifv = device.identifierForVendor();
    env.devicename = device.machine();
    env.timezone = platform::NSTimeZone::systemTimeZone().name();
    const auto& screen = platform::UIScreen::mainScreen();
    const auto bounds = screen.bounds();
    char resolution[64];
    // Points times scale, printed with no decimals: 375 by 667 points at scale 2 gives "750x1334".
    std::snprintf(resolution, sizeof resolution, "%.fx%.f", bounds.size.width * screen.scale(),
        bounds.size.height * screen.scale());
    env.resolution = resolution;
    env.deviceid = STANTOOpenUDID::value();
    if (const auto languages = platform::NSUserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
        languages && !languages->empty() && languages->front().is_string())
        env.language = languages->front().get<std::string>();
    // mccmnc is always empty, so every stantoPutNonEmpty of "op" leaves that key out.
    env.mccmnc = "";
    // The short version string is preferred, then the bundle version, then "unknown".
    auto version = stantoInfoText("CFBundleShortVersionString");
    if (!version)
        version = stantoInfoText("CFBundleVersion");
    env.app_version = version.value_or("unknown");
    env.sdk_version = STANTOVersion::kSdkVersion;
    return env;
}

STANTOHelper::STANTOHelper()
    : env_(stantoBuildEnv())
{
}

std::shared_ptr<STANTOHelper> STANTOHelper::getInstance()
{
    return platform::Process::current()->shared<STANTOHelper>(
        [] { return std::shared_ptr<STANTOHelper>(new STANTOHelper()); });
}

std::optional<STANTOUser> STANTOHelper::getUser()
{
    bool loaded = false;
    {
        std::lock_guard lock(userMutex_);
        // The first check only reads under the lock, and the load runs outside it.
        loaded = user_.has_value();
    }
    if (!loaded) {
        // Loaded without the lock: the store's queue may be waiting for it.
        auto fresh = STANTOStore::getInstance()->loadUser();
        if (!fresh)
            return std::nullopt;
        std::lock_guard lock(userMutex_);
        // Another thread may have loaded the record in the meantime; the copy stored first is
        // kept.
        if (!user_)
            user_ = std::move(fresh);
    }
    std::lock_guard lock(userMutex_);
    STANTOUser& user = *user_;
    const auto now
        = static_cast<std::uint32_t>(static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970()));
    // before lets the record be stored only when a rule below changes the type. A record tagged on
    // an earlier local day drops to type 1, clearing other bits: type 3 from yesterday with the
    // same app version becomes 1, is retagged now and is stored.
    const std::int32_t before = user.userType;
    // Dates are compared whole: a record made on the same day of an earlier year is not "today".
    if (user.tagTime < now && stantoLocalDay(user.tagTime) != stantoLocalDay(now))
        user.userType = 1;
    // A new app version sets bit 2 and records the version, so a later call with the same version
    // adds nothing for it.
    if (user.appVer != env_.app_version) {
        user.userType |= 2;
        user.appVer = env_.app_version;
    }
    if (user.userType != before) {
        // tagTime moves only when the type changes, so a type-1 record that stays unchanged keeps
        // its old tag and is tested as an earlier day on each call.
        user.tagTime = now;
        STANTOStore::getInstance()->storeUser(user);
    }
    return user;
}

void STANTOHelper::ChiperRC4(std::string& data)
{
    // Both stages rebuild the state from the key on every call, and the cipher is a XOR with the
    // keystream, so the same call enciphers and deciphers a buffer of any length, empty included.
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // sizeof counts the array's terminating NUL, which the key schedule leaves out.
    constexpr size_t keyLength = sizeof(kRC4Key) - 1;
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(kRC4Key[i % keyLength])) & 0xff;
        std::swap(s[i], s[j]);
    }
    unsigned i = 0;
    j = 0;
    for (auto& byte : data) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

int STANTOHelper::GZip(const std::string& data, std::string* Out)
{
    // Empty input or a missing output string fails with -1; *Out is written only on success.
    if (data.empty() || !Out)
        return -1;
    z_stream stream {};
    // A windowBits of 31 is 15 plus 16, zlib's request for a gzip wrapper rather than a zlib
    // stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    do {
        // The output grows in steps of 8,192 bytes while the compressor asks for room.
        const size_t produced = stream.total_out;
        out.resize(produced + 8192);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = 8192;
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out == 0));
    const bool done = status == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (!done)
        return -1;
    *Out = std::move(out);
    return 0;
}

int STANTOHelper::GUnzip(const std::string& data, std::string* Out)
{
    if (data.empty() || !Out)
        return -1;
    z_stream stream {};
    // 47 is 15 plus 32, which tells zlib to accept either a zlib or a gzip header.
    if (inflateInit2(&stream, 47) != Z_OK) {
        stantoDebugLog("Failed to init gunzip.");
        return -1;
    }
    // The output starts at one and a half times the input and grows by half the input, at least
    // one byte, whenever it is full: 1000 input bytes start with 1500 and grow by 500.
    std::string out(data.size() + data.size() / 2, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out >= out.size())
            out.resize(out.size() + std::max<size_t>(data.size() / 2, 1));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = inflate(&stream, Z_SYNC_FLUSH);
        // A buffer error with input left and no room is retried after growing. One with no input
        // left means the stream ended early, so the call returns -1.
        if (status == Z_BUF_ERROR && stream.avail_in > 0 && stream.avail_out == 0)
            status = Z_OK;
    }
    const size_t produced = stream.total_out;
    if (inflateEnd(&stream) != Z_OK)
        stantoDebugLog("Gunzip inflateEnd failed.");
    if (status != Z_STREAM_END) {
        stantoDebugLog("Gunzip failed with status == %d", status);
        return -1;
    }
    out.resize(produced);
    *Out = std::move(out);
    return 0;
}

std::string STANTOHelper::getMacAddress()
{
    bool named = false;
    for (const auto& address : platform::NetworkInterfaces::addresses())
        named = named || address.name == "en0";
    const auto bytes = platform::NetworkInterfaces::hardwareAddress("en0");
    if (!bytes) {
        // The Wi-Fi chip always has an address; without one the interface is not there at all.
        const std::string failure = named ? "sysctl msgBuffer failure" : "if_nametoindex failure";
        stantoDebugLog("Error: %@", failure);
        // The failure text is returned in place of an address and ends up in the events' mc key.
        return failure;
    }
    char text[18];
    // Six bytes as uppercase hex pairs joined by colons; 17 characters plus the terminator fill
    // the 18-byte buffer.
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", (*bytes)[0], (*bytes)[1], (*bytes)[2],
        (*bytes)[3], (*bytes)[4], (*bytes)[5]);
    return text;
}

bool STANTOHelper::isWiFiAvailable()
{
    // Wi-Fi counts as available when en0 has a non-loopback address of family 2 with non-empty
    // text.
    for (const auto& address : platform::NetworkInterfaces::addresses())
        if (address.name == "en0" && address.family == 2 && !address.isLoopback && !address.address.empty())
            return true;
    return false;
}

std::string STANTOHelper::fetchSSIDInfo() const
{
    std::string ssid = kNotFound;
    std::string bssid = kNotFound;
    // Only the first supported interface is asked; each value that is missing or not a string
    // stays "Not Found".
    const auto interfaces = platform::CNCopySupportedInterfaces();
    if (!interfaces.empty())
        if (const auto info = platform::CNCopyCurrentNetworkInfo(interfaces.front()); info && info->is_object()) {
            if (const auto found = info->find(platform::kCNNetworkInfoKeySSID);
                found != info->end() && found->is_string())
                ssid = found->get<std::string>();
            if (const auto found = info->find(platform::kCNNetworkInfoKeyBSSID);
                found != info->end() && found->is_string())
                bssid = found->get<std::string>();
        }
    // Returns JSON text, which the session event nests as a string.
    return getJson({ { "ss", ssid }, { "bs", bssid } });
}

bool STANTOHelper::checkSTANTOEnable() const
{
    const bool enabled = enableFlag_;
    // Logs each time the flag is off, so a caller that checks per event logs per event.
    if (!enabled)
        stantoDebugLog("STANTO is not enabled , because of the online config");
    return enabled;
}

std::string STANTOHelper::getMid() const
{
    const auto value = STANTOPasteboard::get("xgDeviceToken");
    // A missing or empty pasteboard value reads as "0".
    return value && !value->empty() ? *value : "0";
}

void STANTOHelper::saveMid(const std::string& mid) const { STANTOPasteboard::set("xgDeviceToken", mid); }

std::string STANTOHelper::getJson(const nlohmann::json& object)
{
    try {
        // Writes compact output (indent -1). The strict handler throws on invalid UTF-8, and the
        // catch turns that into "", which toJsonString passes on and sendEvent answers YES without
        // sending.
        return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        platform::NSLog("error json format");
        return {};
    }
}
