#pragma once

// An application's bundle: its information dictionary (the Info entries: identifier, versions,
// display name, URL types) and the folder its resources lie in. The main bundle is the bundle of
// the current application (see ApplicationContext).
//
//   auto version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr char kCFBundleIdentifierKey[] = "CFBundleIdentifier";
inline constexpr char kCFBundleVersionKey[] = "CFBundleVersion";
inline constexpr char kCFBundleShortVersionStringKey[] = "CFBundleShortVersionString";
inline constexpr char kCFBundleDisplayNameKey[] = "CFBundleDisplayName";
inline constexpr char kCFBundleNameKey[] = "CFBundleName";
inline constexpr char kCFBundleExecutableKey[] = "CFBundleExecutable";
inline constexpr char kCFBundleURLTypesKey[] = "CFBundleURLTypes";
inline constexpr char kCFBundleURLNameKey[] = "CFBundleURLName";
inline constexpr char kCFBundleURLSchemesKey[] = "CFBundleURLSchemes";

class NSBundle {
public:
    // `infoDictionary` should be a JSON object; anything else counts as an empty one.
    static std::shared_ptr<NSBundle> create(nlohmann::json infoDictionary, std::filesystem::path bundlePath = {});
    static std::shared_ptr<NSBundle> mainBundle();

    NSBundle(const NSBundle&) = delete;
    NSBundle& operator=(const NSBundle&) = delete;

    const nlohmann::json& infoDictionary() const { return infoDictionary_; }
    // The information dictionary in the phone's language. Bundles here carry no localised
    // information lists, so it is the information dictionary itself.
    const nlohmann::json& localizedInfoDictionary() const { return infoDictionary_; }
    std::optional<nlohmann::json> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;
    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    std::filesystem::path resourcePath() const { return bundlePath_; }
    // The path of the resource file "<name>.<type>" (just "<name>" for an empty type) in the
    // bundle's resources; nothing when the bundle has no such regular file, or for a name that
    // would leave the bundle's folder.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    // Every scheme of every entry of CFBundleURLTypes, in order; ours, for routing opened URLs.
    std::vector<std::string> urlSchemes() const;

private:
    NSBundle(nlohmann::json infoDictionary, std::filesystem::path bundlePath);

    nlohmann::json infoDictionary_;
    std::filesystem::path bundlePath_;
};

} // namespace platform
