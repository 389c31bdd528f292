/*
 * Keeps the settings as one JSON dictionary: the defaults, overlaid by a property list read from
 * the first documents folder, and refreshed from two endpoints once the stored timestamp is older
 * than the frequency in hours. The constructor reads the file. `updateConfig` decides whether to
 * ask, and `send` keeps each call in `apiRequests_` under its sequence number. Each answer handler
 * passes through `acceptedAnswer`, which drops that call, then copies the accepted fields into
 * `config_` and saves. Saving stamps `ConfigTimeStamp`, and that stamp is what holds off the next
 * refresh.
 */
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"

#include <algorithm>
#include <cstdint>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/UIDevice.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

namespace {

// Boolean and Number accept the same JSON values in `configValueFits`; the split only records the
// intent of each key.
enum class ConfigValueKind { Boolean, Number, Text };

struct ConfigKey {
    const char* key;
    ConfigValueKind kind;
};

// Consulted only by `loadLocalConfig`: a file key found here must fit its kind, and a key not
// found here is copied as it stands.
constexpr ConfigKey kConfigKeys[] = {
    { "DataReportEnable", ConfigValueKind::Boolean },
    { "SafariEnable", ConfigValueKind::Boolean },
    { "WebViewEnable", ConfigValueKind::Boolean },
    { "ConfigTimeStamp", ConfigValueKind::Number },
    { "ConfigTimeFrequency", ConfigValueKind::Number },
    { "CommonSSo", ConfigValueKind::Number },
    { "CommonSSoOrchardVersion", ConfigValueKind::Text },
    { "CommonSSOOrchardSchema", ConfigValueKind::Text },
    { "SDKWebViewKWShare", ConfigValueKind::Number },
};

// A boolean of the platform's property lists is also a number, as NSNumber holds both.
bool configValueFits(const nlohmann::json& value, ConfigValueKind kind)
{
    // The final `return false` is reached only for a value outside the three enumerators.
    switch (kind) {
    case ConfigValueKind::Boolean:
    case ConfigValueKind::Number:
        return value.is_number() || value.is_boolean();
    case ConfigValueKind::Text:
        return value.is_string();
    }
    return false;
}

// A stored number counts as true when non-zero, so 0.5 reads as on; text, null and anything else
// read as off.
bool configTruth(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    return false;
}

} // namespace

// With `ConfigTimeStamp` at 0, the first `updateConfig` under any present-day clock finds the
// config stale and asks both servers.
nlohmann::json ConfigManager::defaultConfig()
{
    return {
        { "DataReportEnable", true },
        { "SafariEnable", true },
        { "WebViewEnable", true },
        { "ConfigTimeStamp", 0.0 },
        { "ConfigTimeFrequency", 24.0 },
        { "CommonSSo", 1 },
        { "CommonSSoOrchardVersion", "3.5.0" },
        { "CommonSSOOrchardSchema", "mkw" },
        { "SDKWebViewKWShare", 0 },
    };
}

// One manager per application context, made on first call. The factory uses `new` because the
// constructor is private to `std::make_shared`.
std::shared_ptr<ConfigManager> ConfigManager::GetInstance()
{
    return platform::ApplicationContext::current()->shared<ConfigManager>(
        [] { return std::shared_ptr<ConfigManager>(new ConfigManager()); });
}

ConfigManager::ConfigManager()
    : config_(defaultConfig())
    , iosver_(platform::UIDevice::currentDevice().systemVersion())
{
    // When no documents folder is returned, `path_` stays empty, and loading and saving then skip
    // the disk.
    auto documents = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    if (!documents.empty())
        path_ = documents.front() + "/" + kConfigFileName;
    loadLocalConfig();
}

void ConfigManager::loadLocalConfig()
{
    if (path_.empty())
        return;
    // Each early return leaves `config_` as it was, which is the defaults when called from the
    // constructor.
    auto bytes = platform::NSData::dataWithContentsOfFile(path_);
    if (!bytes)
        return;
    auto list = platform::NSPropertyListSerialization::propertyListWithData(*bytes);
    if (!list.hasValue() || !list.value().is_object())
        return;
    // Decoded aside and laid over the defaults: a value of the wrong kind keeps its default.
    auto merged = defaultConfig();
    // For example, a file holding "SafariEnable" as the text "yes" keeps the default true, while a
    // stored 0 replaces it.
    for (const auto& [key, value] : list.value().items()) {
        bool known = false;
        for (const auto& configKey : kConfigKeys) {
            if (key != configKey.key)
                continue;
            known = true;
            if (configValueFits(value, configKey.kind))
                merged[key] = value;
        }
        // Unknown keys are kept so that the next save writes them back.
        if (!known)
            merged[key] = value;
    }
    // The whole dictionary is replaced, so a later call also discards any in-memory change the
    // file does not hold.
    config_ = std::move(merged);
}

void ConfigManager::saveLocalConfig()
{
    // The stamp is set before the path check, so even with no file the in-memory time moves and
    // the next refresh waits a full period.
    config_["ConfigTimeStamp"] = platform::NSDate::date().timeIntervalSince1970();
    if (path_.empty())
        return;
    // The write's outcome is not checked; a failed write leaves the old file in place.
    auto bytes
        = platform::NSPropertyListSerialization::dataWithPropertyList(config_, platform::NSPropertyListXMLFormat_v1_0);
    if (bytes.hasValue())
        platform::NSData::writeToFile(bytes.value(), path_, true);
}

// A boolean reads as 1 or 0, and an absent key or a text value yields `fallback`.
double ConfigManager::numberOr(const char* key, double fallback) const
{
    auto found = config_.find(key);
    if (found == config_.end() || !(found->is_number() || found->is_boolean()))
        return fallback;
    return found->is_boolean() ? (found->get<bool>() ? 1 : 0) : found->get<double>();
}

void ConfigManager::updateConfig()
{
    double now = platform::NSDate::date().timeIntervalSince1970();
    // Example: frequency 24 gives 86400 s; with a stamp of 1000 and a current time of 90000, 89000
    // > 86400 asks again. With a frequency of 0, any positive elapsed time asks.
    if (now - numberOr("ConfigTimeStamp", 0) > numberOr("ConfigTimeFrequency", 0) * 3600) {
        requestConfig();
        requestSDKWebViewConfig();
    }
}

// The map holds the call strongly until `acceptedAnswer` removes it by the same `seq()` text.
// `attempts` sets how many times the call may be tried.
void ConfigManager::send(const std::string& url, nlohmann::json params, std::int32_t attempts, APIBaseSelector selector)
{
    auto call = APIBase::initWithTarget(weak_from_this(), std::move(selector), "GET", nullptr);
    call->setNeedTriedCounts(attempts);
    apiRequests_[std::to_string(call->seq())] = call;
    call->openUrl(url, std::nullopt, std::nullopt, appid_, params);
}

// Always returns true; `client_id` is empty while no appid is set, and the call is tried once.
bool ConfigManager::requestConfig()
{
    nlohmann::json params = {
        { "client_id", appid_.value_or("") },
        { "sdkv", "1.3" },
        { "sdkp", "i" },
        { "status_os", iosver_ },
        { "status_version", "6.0" },
    };
    send(TCOSDKEndpoints::kPolicyURL, std::move(params), 1,
        [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
            // The target is this manager, because `send` passed its own weak self, so the downcast
            // matches.
            static_cast<ConfigManager&>(target).requestConfigResponse(response);
        });
    return true;
}

bool ConfigManager::requestSDKWebViewConfig()
{
    // Tried up to three times, unlike the policy call's one.
    send(TCOSDKEndpoints::kWebViewCheckURL, { { "appid", appid_.value_or("") } }, 3,
        [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
            static_cast<ConfigManager&>(target).requestSDKWebViewConfigResponse(response);
        });
    return true;
}

std::optional<nlohmann::json> ConfigManager::acceptedAnswer(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return std::nullopt;
    // The call is forgotten before any check, so rejected and failed answers are also removed from
    // `apiRequests_`.
    deleteAPIRequestBySeq(std::to_string(response->seq));
    if (response->retCode != 0 || !response->jsonResponse.is_object())
        return std::nullopt;
    const auto& answer = response->jsonResponse;
    auto ret = answer.find("ret");
    // A "ret" that is absent, text or 0 is accepted; only a non-zero number rejects.
    if (ret != answer.end() && ret->is_number() && ret->get<double>() != 0)
        return std::nullopt;
    return answer;
}

void ConfigManager::requestConfigResponse(const std::shared_ptr<APIResponse>& response)
{
    // The call's owner lets go of it here; the answer is handled on a strong reference.
    auto self = shared_from_this();
    auto answer = acceptedAnswer(response);
    if (!answer)
        return;
    struct Copy {
        const char* from;
        const char* to;
        bool text;
    };
    // Non-text targets require a JSON number. A JSON boolean from the server is not one and is
    // skipped, so "Common_ta_enable": 0 switches reports off but `false` does not.
    static constexpr Copy copies[] = {
        { "Common_ta_enable", "DataReportEnable", false },
        { "Common_frequency", "ConfigTimeFrequency", false },
        { "Common_SSO", "CommonSSo", false },
        { "Common_SSO_OrchardVersion", "CommonSSoOrchardVersion", true },
        { "Common_SSO_OrchardSchema", "CommonSSOOrchardSchema", true },
    };
    bool copied = false;
    for (const auto& copy : copies) {
        auto value = answer->find(copy.from);
        if (value == answer->end() || (copy.text ? !value->is_string() : !value->is_number()))
            continue;
        config_[copy.to] = *value;
        copied = true;
    }
    // The save, and with it the new timestamp, happens only when a field was copied. An answer
    // with none leaves the config stale, so the next `updateConfig` asks again.
    if (copied)
        saveLocalConfig();
    // Called whether or not anything changed.
    TCDataReport::staSetEnable(isDataReportEnable());
}

void ConfigManager::requestSDKWebViewConfigResponse(const std::shared_ptr<APIResponse>& response)
{
    auto self = shared_from_this();
    auto answer = acceptedAnswer(response);
    if (!answer)
        return;
    auto subcode = answer->find("subcode");
    if (subcode != answer->end() && subcode->is_number()) {
        // Any non-zero subcode stores 2 and zero stores 1, so a subcode of 5 gives 2.
        config_["SDKWebViewKWShare"] = subcode->get<double>() != 0 ? 2 : 1;
        saveLocalConfig();
    }
    TCDataReport::staSetEnable(isDataReportEnable());
}

void ConfigManager::deleteAPIRequestBySeq(const std::string& key) { APIBase::removeFromTable(apiRequests_, key); }

// A missing key reads as off.
bool ConfigManager::isDataReportEnable() const
{
    auto found = config_.find("DataReportEnable");
    return found != config_.end() && configTruth(*found);
}

int ConfigManager::getServerSDKWebKWShare() const
{
    // A file may hold any number here; one outside the verdicts reads as its nearest int.
    return static_cast<int>(std::clamp(numberOr("SDKWebViewKWShare", 0), double(INT32_MIN), double(INT32_MAX)));
}

void ConfigManager::updateServerSDKWebKWShare(int value)
{
    auto found = config_.find("SDKWebViewKWShare");
    // The comparison is made as a double. A stored boolean never matches, since it is not a JSON
    // number, and so it is overwritten and saved.
    if (found != config_.end() && found->is_number() && found->get<double>() == value)
        return;
    config_["SDKWebViewKWShare"] = value;
    saveLocalConfig();
}
