#include "natter/transport/NatterApiUtil.h"

#include "natter/NTEndpoints.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/UIDevice.h"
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
