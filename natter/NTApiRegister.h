#pragma once

// The application's registration with Natter: its entry in the persistent board
// "natter_register", a binary property list {AppID: entry} that Natter reads to list the
// applications that use it. Every registration rebuilds the entry from the bundle: "appIcon" (the
// icon file's bytes), "appIdentifier", "appName", "firstLaunchTime" (kept from the previous entry
// when it holds it as a text), "laststLaunchTime", "appID" and "appDescriptionSDK" (a description
// of 1 to 1,024 characters). The entries of other applications are written back unchanged; an item
// that is no dictionary is replaced.
//
// The shared instance (one per application process) only observes the application's entries into
// the background for the statistics module. Each registration adds the observation again, so a
// process that registers twice tells the module twice, as the library has always done.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class UIPasteboard;
} // namespace platform

class NTApiRegister : public std::enable_shared_from_this<NTApiRegister> {
public:
    static bool registerApp(const std::optional<std::string>& appID);
    static bool registerAppWithDescription(const std::optional<std::string>& appID,
        const std::optional<std::string>& description);
    static std::string getRegisterPasteboardName();
    // The decoded "content" item when it is a dictionary.
    static std::optional<nlohmann::json> getRegisterDictionary(const std::shared_ptr<platform::UIPasteboard>& board);
    // The path of the icon file the bundle names for this screen; nothing without an Info dictionary.
    static std::optional<std::string> getIconString();
    static nlohmann::json buildAppDictionary(const std::string& appID, const std::optional<nlohmann::json>& oldEntry);
    static std::shared_ptr<NTApiRegister> shareInstance();

    NTApiRegister(const NTApiRegister&) = delete;
    NTApiRegister& operator=(const NTApiRegister&) = delete;

    void startSTA(const std::string& appID);
    void DidEnterBackground();

private:
    NTApiRegister() = default;
};
