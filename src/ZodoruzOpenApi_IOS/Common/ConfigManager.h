#pragma once

// The KW library's configuration that the vendor's servers may change: whether usage reports are
// on, the refresh period, a few values about the KW and Orchard applications, and the server's
// verdict on sharing through the library's web view. It keeps a copy in "TCSdkConfig.plist" in
// the documents folder, asks the policy and web-view check endpoints when the facade is made and
// whenever a usage record is made after the refresh period.
//
// One per application process; main thread. Its pending calls are held in `apiRequests` until
// their answers arrive.
//
// The file is read over the defaults: a known key of the right type replaces its default, and an
// unreadable file (a list, a text, truncated, a folder) leaves the defaults, rather than
// leaving the configuration without values (which would switch reports off and make every
// usage record ask both servers again).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"

class ConfigManager : public APIBaseTarget, public std::enable_shared_from_this<ConfigManager> {
public:
    static constexpr char kConfigFileName[] = "TCSdkConfig.plist";

    static std::shared_ptr<ConfigManager> GetInstance();
    // The defaults, as a fresh manager holds them before reading its file.
    static nlohmann::json defaultConfig();

    void loadLocalConfig();
    void saveLocalConfig();
    void updateConfig();
    bool requestConfig();
    bool requestSDKWebViewConfig();
    void requestConfigResponse(const std::shared_ptr<APIResponse>& response);
    void requestSDKWebViewConfigResponse(const std::shared_ptr<APIResponse>& response);
    void deleteAPIRequestBySeq(const std::string& key) override;
    bool isDataReportEnable() const;
    int getServerSDKWebKWShare() const;
    void updateServerSDKWebKWShare(int value);
    int getThirdAppSDKWebKWShare() const { return sdkWebViewConfigEnable_; }

    const nlohmann::json& config() const { return config_; }
    void setConfig(nlohmann::json config) { config_ = std::move(config); }
    const std::optional<std::string>& appid() const { return appid_; }
    void setAppid(std::optional<std::string> appid) { appid_ = std::move(appid); }
    int sdkWebViewConfigEnable() const { return sdkWebViewConfigEnable_; }
    void setSdkWebViewConfigEnable(int value) { sdkWebViewConfigEnable_ = value; }
    const std::string& path() const { return path_; }
    const std::string& iosver() const { return iosver_; }
    std::size_t pendingRequestCount() const { return apiRequests_.size(); }

    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

private:
    ConfigManager();
    void send(const std::string& url, nlohmann::json params, std::int32_t attempts, APIBaseSelector selector);
    // Steps common to both answers: forget the call; the answer's dictionary when it is accepted.
    std::optional<nlohmann::json> acceptedAnswer(const std::shared_ptr<APIResponse>& response);
    double numberOr(const char* key, double fallback) const;

    nlohmann::json config_;
    std::optional<std::string> appid_;
    std::string iosver_;
    std::string path_;
    int sdkWebViewConfigEnable_ = 2;
    std::map<std::string, std::shared_ptr<APIBase>> apiRequests_;
};
