#pragma once

// An application as it is installed on the simulated phone: its bundle identifier, the Info
// entries the platform and the application read (display name, versions, the URL schemes it
// answers), the folder its resources lie in, and how its delegate is made when it launches (the
// platform's application main making the delegate class).
//
//   PhoneApplication app;
//   app.bundleIdentifier = "com.test.fieldlarkmgr";
//   app.displayName = "禾岭通";
//   app.shortVersion = "1.2.0";
//   app.urlSchemes = { "nt0123456789abcdef", "zodoruz1104800000" };
//   app.makeDelegate = [] { return AppDelegate::create(); };
//   phone->installApplication(app);

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class UIApplicationDelegate;

struct PhoneApplication {
    std::string bundleIdentifier;
    std::string displayName;
    std::string shortVersion = "1.0";
    std::string bundleVersion = "1";
    // Registered as one CFBundleURLTypes entry named after the bundle identifier.
    std::vector<std::string> urlSchemes;
    // Further Info entries; they win over the ones made from the fields above.
    nlohmann::json extraInfo = nlohmann::json::object();
    std::filesystem::path bundlePath;
    // Called at every launch, with the application's context current. Null: a delegate that does
    // nothing.
    std::function<std::shared_ptr<UIApplicationDelegate>()> makeDelegate;

    // The Info dictionary: CFBundleIdentifier, CFBundleName, CFBundleDisplayName,
    // CFBundleShortVersionString, CFBundleVersion, CFBundleURLTypes, then `extraInfo`.
    nlohmann::json infoDictionary() const;
};

} // namespace platform
