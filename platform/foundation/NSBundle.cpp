#include "platform/foundation/NSBundle.h"

#include "platform/foundation/ApplicationContext.h"

namespace platform {

NSBundle::NSBundle(nlohmann::json infoDictionary, std::filesystem::path bundlePath)
    : infoDictionary_(infoDictionary.is_object() ? std::move(infoDictionary) : nlohmann::json::object())
    , bundlePath_(std::move(bundlePath))
{
}

std::shared_ptr<NSBundle> NSBundle::create(nlohmann::json infoDictionary, std::filesystem::path bundlePath)
{
    return std::shared_ptr<NSBundle>(new NSBundle(std::move(infoDictionary), std::move(bundlePath)));
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() { return ApplicationContext::current()->mainBundle(); }

std::optional<nlohmann::json> NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const auto found = infoDictionary_.find(key);
    if (found == infoDictionary_.end())
        return std::nullopt;
    return *found;
}

std::optional<std::string> NSBundle::bundleIdentifier() const
{
    const auto found = infoDictionary_.find(kCFBundleIdentifierKey);
    if (found == infoDictionary_.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    if (bundlePath_.empty() || name.empty() || name.find('/') != std::string::npos || name == ".."
        || type.find('/') != std::string::npos)
        return std::nullopt;
    const auto path = resourcePath() / (type.empty() ? name : name + "." + type);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
        return std::nullopt;
    return path.string();
}

std::vector<std::string> NSBundle::urlSchemes() const
{
    std::vector<std::string> schemes;
    const auto types = infoDictionary_.find(kCFBundleURLTypesKey);
    if (types == infoDictionary_.end() || !types->is_array())
        return schemes;
    for (const auto& type : *types) {
        if (!type.is_object())
            continue;
        const auto list = type.find(kCFBundleURLSchemesKey);
        if (list == type.end() || !list->is_array())
            continue;
        for (const auto& scheme : *list) {
            if (scheme.is_string())
                schemes.push_back(scheme.get<std::string>());
        }
    }
    return schemes;
}

} // namespace platform
