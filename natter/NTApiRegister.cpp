#include "natter/NTApiRegister.h"

#include <cinttypes>
#include <cmath>
#include <fstream>
#include <sstream>

#include "natter/NTEndpoints.h"
#include "natter/record/NTRequestLimits.h"
#include "natter/stat/STANT.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"

namespace {

constexpr unsigned long maxDescriptionLength = 1024;

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof())
        return std::nullopt;
    return bytes.str();
}

// Seconds since 1970 as the library writes them: truncated to an unsigned 32-bit number.
std::string launchTime()
{
    const double seconds = platform::NSDate::date().timeIntervalSince1970();
    const auto truncated = static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, std::floor(seconds))));
    return std::to_string(truncated);
}

std::optional<std::string> infoText(const nlohmann::json& info, const char* key)
{
    const auto value = info.find(key);
    if (value == info.end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

} // namespace

bool NTApiRegister::registerApp(const std::optional<std::string>& appID)
{
    return registerAppWithDescription(appID, std::nullopt);
}

bool NTApiRegister::registerAppWithDescription(const std::optional<std::string>& appID,
    const std::optional<std::string>& description)
{
    if (!appID)
        return false;
    // The statistics start whatever happens to the board below.
    shareInstance()->startSTA(*appID);
    const auto board = platform::UIPasteboard::pasteboardWithName(getRegisterPasteboardName(), true);
    if (!board)
        return false;
    board->setPersistent(true);
    auto all = getRegisterDictionary(board).value_or(nlohmann::json::object());
    std::optional<nlohmann::json> previous;
    if (const auto old = all.find(*appID); old != all.end() && old->is_object())
        previous = *old;
    auto entry = buildAppDictionary(*appID, previous);
    if (description && !description->empty() && NTRequestLimits::textFits(description, maxDescriptionLength))
        entry["appDescriptionSDK"] = *description;
    all[*appID] = std::move(entry);
    const auto data = NatterApiUtil::dataFromPropertyList(all);
    if (!data)
        return false;
    board->setData(*data, NTEndpoints::contentType);
    return true;
}

std::string NTApiRegister::getRegisterPasteboardName() { return NTEndpoints::registerPasteboard; }

std::optional<nlohmann::json> NTApiRegister::getRegisterDictionary(const std::shared_ptr<platform::UIPasteboard>& board)
{
    if (!board)
        return std::nullopt;
    auto plist = NatterApiUtil::propertyListFromData(board->dataForPasteboardType(NTEndpoints::contentType));
    if (!plist || !plist->is_object())
        return std::nullopt;
    return plist;
}

std::optional<std::string> NTApiRegister::getIconString()
{
    const auto bundle = platform::NSBundle::mainBundle();
    if (!bundle || !bundle->infoDictionary().is_object())
        return std::nullopt;
    const auto& info = bundle->infoDictionary();
    const bool doubleDensity = NatterApiUtil::is2xScreen();
    const std::string defaultName = doubleDensity ? "Icon@2x.png" : "Icon.png";
    std::string name = defaultName;
    if (const auto files = info.find("CFBundleIconFiles"); files != info.end() && files->is_array()) {
        std::vector<std::string> names;
        for (const auto& file : *files)
            if (file.is_string())
                names.push_back(file.get<std::string>());
        if (!names.empty()) {
            // No name fits the screen: the last one is taken.
            name = names.back();
            for (const auto& candidate : names)
                if ((candidate.find("@2x") != std::string::npos) == doubleDensity) {
                    name = candidate;
                    break;
                }
        }
    } else if (auto single = infoText(info, "CFBundleIconFile")) {
        name = *single;
    }
    return bundle->bundlePath().string() + "/" + name;
}

nlohmann::json NTApiRegister::buildAppDictionary(const std::string& appID,
    const std::optional<nlohmann::json>& oldEntry)
{
    nlohmann::json entry = nlohmann::json::object();
    std::optional<std::string> icon;
    const auto bundle = platform::NSBundle::mainBundle();
    if (const auto path = getIconString()) {
        icon = readFile(*path);
        if (!icon && bundle)
            icon = readFile(bundle->bundlePath().string() + "/Icon.png");
    }
    if (icon)
        entry["appIcon"] = nlohmann::json::binary(std::vector<uint8_t>(icon->begin(), icon->end()));
    if (bundle && bundle->infoDictionary().is_object()) {
        const auto& info = bundle->infoDictionary();
        if (auto identifier = infoText(info, "CFBundleIdentifier"))
            entry["appIdentifier"] = *identifier;
        auto name = infoText(info, "CFBundleDisplayName");
        if (!name || name->empty())
            name = infoText(info, "CFBundleName");
        if (name)
            entry["appName"] = *name;
    }
    const auto now = launchTime();
    std::optional<std::string> first;
    if (oldEntry && oldEntry->is_object())
        first = infoText(*oldEntry, "firstLaunchTime");
    entry["firstLaunchTime"] = first.value_or(now);
    entry["laststLaunchTime"] = now;
    entry["appID"] = appID;
    return entry;
}

std::shared_ptr<NTApiRegister> NTApiRegister::shareInstance()
{
    return platform::ApplicationContext::current()->shared<NTApiRegister>(
        [] { return std::shared_ptr<NTApiRegister>(new NTApiRegister()); });
}

void NTApiRegister::startSTA(const std::string& appID)
{
    STANT::startWithAppkey(appID);
    platform::NSNotificationCenter::defaultCenter()->addObserver(weak_from_this(),
        platform::bindWeak(weak_from_this(),
            [](NTApiRegister& self, const platform::NSNotification&) { self.DidEnterBackground(); }),
        std::string(platform::UIApplicationDidEnterBackgroundNotification));
}

void NTApiRegister::DidEnterBackground() { STANT::onBackground(); }
