#pragma once

// The update host: the update check ("/download/updateClient", plain HTTP) answers the status
// set through the control port (1 forced update, 2 no update, 3 optional update) with its text;
// the install manifest ("/getPlist/com.test.fieldlarkmgr.action") and the package it names are
// served over HTTPS by the TLS host. Both addresses name the update host's public name
// ("https://update.fieldlark.test/..."), never this run's loopback port: the phone maps the name
// to the port, and an address kept from an earlier run still reaches the manifest.

#include "backend/core/BackendContext.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace backend {

class ServiceHost;

inline constexpr const char* kUpdatePackageName = "com.test.fieldlarkmgr";

struct UpdateSettings {
    int code = 0;
    std::string msg = "成功";
    int updateStatus = 2;
    std::string versionDesc = "当前已是最新版本";
    std::string latestVersion = "1.0.0";

    nlohmann::json toJson() const;
    // Applies the members present in `value`; false with a reason when one has the wrong type.
    bool apply(const nlohmann::json& value, std::string& why);
};

class UpdateHost {
public:
    explicit UpdateHost(std::shared_ptr<BackendContext> context)
        : context_(std::move(context))
    {
    }

    void installCheck(ServiceHost& http);
    void installManifest(ServiceHost& https);

    UpdateSettings settings() const;
    bool updateSettings(const nlohmann::json& value, std::string& why);
    void resetSettings();

private:
    std::string manifestUrl() const;

    std::shared_ptr<BackendContext> context_;
    mutable std::mutex mutex_;
    UpdateSettings settings_;
};

} // namespace backend
