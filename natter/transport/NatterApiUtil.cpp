#include "natter/transport/NatterApiUtil.h"

#include "natter/NTEndpoints.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/UIDevice.h"
#include "platform/foundation/Utf8.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The process's cached answers: each application reads the device's facts once, at its first
// use, as the phone's own library does.
struct NatterUtilCache {
    double systemVersion = 0;
    std::optional<bool> doubleDensity;
};

NatterUtilCache& natterUtilCache()
{
    return *platform::ApplicationContext::current()->shared<NatterUtilCache>(
        [] { return std::make_shared<NatterUtilCache>(); });
}

bool canOpen(const std::string& text)
{
    const auto application = platform::UIApplication::sharedApplication();
    const auto url = platform::NSURL::URLWithString(text);
    return application && url && application->canOpenURL(url);
}

} // namespace

bool NatterApiUtil::isiOS7plus()
{
    auto& cache = natterUtilCache();
    // A version that read as nothing is read again, so a later answer can still come.
    if (cache.systemVersion < 0.1)
        cache.systemVersion = platform::NSString::doubleValue(platform::UIDevice::currentDevice().systemVersion());
    return cache.systemVersion > 6.9;
}

bool NatterApiUtil::is2xScreen()
{
    auto& cache = natterUtilCache();
    if (!cache.doubleDensity)
        cache.doubleDensity = platform::UIScreen::mainScreen().scale() == 2.0;
    return *cache.doubleDensity;
}

std::optional<nlohmann::json> NatterApiUtil::propertyListFromData(const std::optional<std::string>& data)
{
    if (!data)
        return std::nullopt;
    auto plist = platform::NSPropertyListSerialization::propertyListWithData(*data);
    if (!plist.hasValue())
        return std::nullopt;
    return plist.value();
}

std::optional<std::string> NatterApiUtil::dataFromPropertyList(const std::optional<nlohmann::json>& plist)
{
    if (!plist)
        return std::nullopt;
    auto data = platform::NSPropertyListSerialization::dataWithPropertyList(*plist,
        platform::NSPropertyListBinaryFormat_v1_0);
    if (!data.hasValue())
        return std::nullopt;
    return data.value();
}

std::shared_ptr<platform::NSURL> NatterApiUtil::getNatterUrl(const std::optional<std::string>& appID)
{
    return getNatterUrlExtraUrl(appID, "");
}

std::shared_ptr<platform::NSURL> NatterApiUtil::getNatterUrlExtraUrl(const std::optional<std::string>& appID,
    const std::string& extraUrl)
{
    if (!appID)
        return nullptr;
    return platform::NSURL::URLWithString(std::string(NTEndpoints::natterAppPrefix) + *appID + "/" + extraUrl);
}

std::shared_ptr<platform::NSURL> NatterApiUtil::getAppUrl(const std::optional<std::string>& appID)
{
    if (!appID)
        return nullptr;
    return platform::NSURL::URLWithString(*appID + "://");
}

bool NatterApiUtil::isAppOpenUrl(const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& appID)
{
    return url && appID && platform::NSString::hasPrefix(url->absoluteString(), *appID + "://");
}

std::shared_ptr<platform::NSURL> NatterApiUtil::getAppUrlWithPlatformId(const std::optional<std::string>& appID)
{
    return getAppUrlWithPlatformIdWithOtherArgs(appID, std::nullopt);
}

std::shared_ptr<platform::NSURL> NatterApiUtil::getAppUrlWithPlatformIdWithOtherArgs(const std::optional<std::string>&
                                                                                         appID,
    const std::optional<std::string>& otherArgs)
{
    if (!appID)
        return nullptr;
    std::string text = *appID + "://platformId=natter";
    if (otherArgs)
        text += "/" + *otherArgs;
    return platform::NSURL::URLWithString(text);
}

bool NatterApiUtil::isAppInstalledWithCatchException(const std::optional<std::string>& appID)
{
    return isAppInstalledWithoutCatchException(appID);
}

bool NatterApiUtil::isAppInstalledWithoutCatchException(const std::optional<std::string>& appID)
{
    const auto application = platform::UIApplication::sharedApplication();
    const auto url = getAppUrl(appID);
    return application && url && application->canOpenURL(url);
}

bool NatterApiUtil::launchApp(const std::optional<std::string>& appID)
{
    const auto application = platform::UIApplication::sharedApplication();
    const auto url = getAppUrl(appID);
    return application && url && application->openURL(url);
}

bool NatterApiUtil::isNTAppSupportApi() { return canOpen(NTEndpoints::natterSupportProbe); }

std::optional<std::string> NatterApiUtil::_internal_getSDKVersion()
{
    // The board is Natter's: the library reads it and never makes it.
    const auto board = platform::UIPasteboard::pasteboardWithName(NTEndpoints::sdkInfoPasteboard, false);
    if (!board)
        return std::nullopt;
    const auto info = propertyListFromData(board->dataForPasteboardType(NTEndpoints::contentType));
    if (!info || !info->is_object())
        return std::nullopt;
    const auto version = info->find("version");
    if (version == info->end() || !version->is_string())
        return std::nullopt;
    return version->get<std::string>();
}

std::string NatterApiUtil::getSDKVersion()
{
    if (auto version = _internal_getSDKVersion())
        return *version;
    return isNTAppSupportApi() ? "1.0" : "";
}

namespace {

std::optional<std::string> encodeBase64(const std::string& bytes)
{
    if (bytes.empty())
        return std::nullopt;
    return platform::NSData::base64EncodedString(bytes);
}

// The library's own reading, deliberately apart from the platform's strict decoder: a character
// outside the alphabet counts as 0 instead of refusing the text.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

} // namespace

std::optional<std::string> NatterApiUtil::EncodeBase64(const std::optional<std::string>& text)
{
    return text ? encodeBase64(*text) : std::nullopt;
}

std::optional<std::string> NatterApiUtil::NsDataEncodeBase64(const std::optional<std::string>& data)
{
    return data ? encodeBase64(*data) : std::nullopt;
}

std::optional<std::string> NatterApiUtil::DecodeWithBase64(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text->size() / 4 * 3);
    for (std::size_t i = 0; i + 4 <= text->size(); i += 4) {
        const uint32_t n = (base64Value((*text)[i]) << 18) | (base64Value((*text)[i + 1]) << 12)
            | (base64Value((*text)[i + 2]) << 6) | base64Value((*text)[i + 3]);
        bytes.push_back(static_cast<char>((n >> 16) & 0xFF));
        bytes.push_back(static_cast<char>((n >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(n & 0xFF));
    }
    std::size_t fill = 0;
    while (fill < text->size() && (*text)[text->size() - 1 - fill] == '=')
        ++fill;
    bytes.resize(bytes.size() > fill ? bytes.size() - fill : 0);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::optional<std::string> NatterApiUtil::DecodeBase64(const std::optional<std::string>& text)
{
    auto bytes = DecodeWithBase64(text);
    if (!bytes || !platform::detail::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}
