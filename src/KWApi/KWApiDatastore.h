#pragma once

// What the share side remembers between calls: the values registered at launch (scheme, ids, KW
// number, access token, application name) and the named boards KW reads beside the share URLs —
// the registry of applications, the large data of the last share, an archived message and the
// advertisement items. One per application process; main thread.
//
// Each board has its own allow-list of classes, bound at 16 MiB: the registry takes records and
// their list, the large data only plain values, the message board messages and their wrapped
// objects, the advertisement board items and their list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class KWApiAdItem;
class KWApiMessage;
class KWPluginMetadata;
class KWArrayPasteboard;
class KWObjectPasteboard;

inline constexpr char kKWRegistryBoardName[] = "com.zodoruz.mkw.api.registerAppPlugin";
inline constexpr char kKWLargeDataBoardName[] = "com.zodoruz.mkw.api.apiLargeData";
inline constexpr char kKWMessageBoardName[] = "com.zodoruz.mkw.api.apiMessage";
inline constexpr char kKWAdItemsBoardName[] = "com.zodoruz.mkw.api.aditems";

class KWApiDatastore {
public:
    static std::shared_ptr<KWApiDatastore> instance();

    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(std::optional<std::string> value) { scheme_ = std::move(value); }
    const std::optional<std::string>& appId() const { return appId_; }
    void setAppId(std::optional<std::string> value) { appId_ = std::move(value); }
    const std::optional<std::string>& openId() const { return openId_; }
    void setOpenId(std::optional<std::string> value) { openId_ = std::move(value); }
    const std::optional<std::string>& appName() const { return appName_; }
    void setAppName(std::optional<std::string> value) { appName_ = std::move(value); }
    const std::optional<std::string>& uin() const { return uin_; }
    void setUin(std::optional<std::string> value) { uin_ = std::move(value); }
    const std::optional<std::string>& webviewToken() const { return webviewToken_; }
    void setWebviewToken(std::optional<std::string> value) { webviewToken_ = std::move(value); }

    // The record replaces the first one of the same bundle identifier in place, else goes last.
    int registerWithMetadata(const std::shared_ptr<KWPluginMetadata>& metadata);
    // The records on the registry board; nothing without a readable list.
    std::optional<std::vector<std::shared_ptr<KWPluginMetadata>>> registeredPlugins();

    // Null clears the board. While KW serves "mkwopensdkapiV2://" the record goes to the general
    // pasteboard instead, replacing what it held — deliberately, as KW reads it there.
    int setApiLargeData(const nlohmann::json& dictionary);
    std::optional<nlohmann::json> getApiLargeData();
    std::optional<nlohmann::json> getApiLargeDataByGeneralPastboard();
    void clearApiLargeData();

    int setApiMessage(const std::shared_ptr<KWApiMessage>& message);
    std::shared_ptr<KWApiMessage> getApiMessage();
    void clearApiMessage();

    int setAdItemArray(const std::optional<std::vector<std::shared_ptr<KWApiAdItem>>>& items);
    std::optional<std::vector<std::shared_ptr<KWApiAdItem>>> getAdItemArray();

    bool isKWSupportApiGeneralPastboard() const;

private:
    std::shared_ptr<KWArrayPasteboard> registryBoard();
    std::shared_ptr<KWObjectPasteboard> largeDataBoard();
    std::shared_ptr<KWObjectPasteboard> messageBoard();
    std::shared_ptr<KWArrayPasteboard> adItemsBoard();

    std::optional<std::string> scheme_;
    std::optional<std::string> appId_;
    std::optional<std::string> openId_;
    std::optional<std::string> appName_;
    std::optional<std::string> uin_;
    std::optional<std::string> webviewToken_;
};
