#pragma once

// The client description that an application hands to the login library: who is asking (the
// application id registered with the account service, the client type, versions, screen, name,
// area and an installation id). The facade copies its values into the request state once, when
// the facade is made; later changes to the description reach no request.
//
//   auto info = KPLoginCustomInfo::create();
//   info->setAppID(123);
//   info->setClientType("apple");
//   auto loginService = KPLoginClientService::initWithCustomInfo(info);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KPLoginCustomInfo {
public:
    static std::shared_ptr<KPLoginCustomInfo> create();

    KPLoginCustomInfo() = default;
    bool operator==(const KPLoginCustomInfo&) const = default;

    // Buffer version of the client information; the facade sends 2 whatever it holds.
    int16_t dbBufVer() const { return dbBufVer_; }
    void setDbBufVer(int16_t dbBufVer) { dbBufVer_ = dbBufVer; }
    // The application id, sent in the header and in the client description TLV.
    int16_t appID() const { return appID_; }
    void setAppID(int16_t appID) { appID_ = appID; }
    const std::optional<std::string>& clientType() const { return clientType_; }
    void setClientType(std::optional<std::string> clientType) { clientType_ = std::move(clientType); }
    const std::optional<std::string>& clientOSVersion() const { return clientOSVersion_; }
    void setClientOSVersion(std::optional<std::string> clientOSVersion)
    {
        clientOSVersion_ = std::move(clientOSVersion);
    }
    const std::optional<std::string>& appClientVer() const { return appClientVer_; }
    void setAppClientVer(std::optional<std::string> appClientVer) { appClientVer_ = std::move(appClientVer); }
    const std::optional<std::string>& screen() const { return screen_; }
    void setScreen(std::optional<std::string> screen) { screen_ = std::move(screen); }
    const std::optional<std::string>& appName() const { return appName_; }
    void setAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }
    // Not read by the facade, which measures the network type itself.
    const std::optional<std::string>& networkType() const { return networkType_; }
    void setNetworkType(std::optional<std::string> networkType) { networkType_ = std::move(networkType); }
    const std::optional<std::string>& area() const { return area_; }
    void setArea(std::optional<std::string> area) { area_ = std::move(area); }
    const std::optional<std::string>& uuid() const { return uuid_; }
    void setUuid(std::optional<std::string> uuid) { uuid_ = std::move(uuid); }
    // Signature request flags; the facade sends 3 whatever it holds.
    int32_t getSig() const { return getSig_; }
    void setGetSig(int32_t getSig) { getSig_ = getSig; }

private:
    int16_t dbBufVer_ = 0;
    int16_t appID_ = 0;
    std::optional<std::string> clientType_;
    std::optional<std::string> clientOSVersion_;
    std::optional<std::string> appClientVer_;
    std::optional<std::string> screen_;
    std::optional<std::string> appName_;
    std::optional<std::string> networkType_;
    std::optional<std::string> area_;
    std::optional<std::string> uuid_;
    int32_t getSig_ = 0;
};
