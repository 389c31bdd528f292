/*
 * Declares the client-description TLV, with one stored count and one optional text for each
 * counted field, plus accessors for each. Counts are kept beside their texts rather than derived
 * on demand, so setting a text alone does not change its count. getTLVLength and encodeWithBuffer
 * both use the stored counts.
 */
#pragma once

// TLV 0x08: the client description that most requests carry: u16 version, u16 application id,
// eight counted texts (client type, system version, application version, screen, application
// name, network type, area, launch id), u32 signature number and the counted library version. The
// length field is 26 plus the nine byte counts; in this application on system 8.1.2, application
// 1.0.0, Wi-Fi and a 32-character launch id it is 112.

#include <array>
#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

// A final subclass of the TLV base; the overrides here supply the coding for this type.
class KPLoginTLV0x8 final : public KPLoginTLVBase {
public:
    // The type defaults to 0x8, but any type can be passed and reaches the base unchanged.
    explicit KPLoginTLV0x8(int16_t type = 0x8);

    // Copies every field from the TLV info and recomputes the nine counts from their texts; call
    // this before encoding.
    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    // Writes the type and length, then the fields in wire order, and returns 0.
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    // Returns the base's open result if it is not Read. Otherwise it returns Malformed unless the
    // reader reports the value complete.
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    // The sum of the fixed 26 bytes and the nine stored counts; it does not look at the texts.
    uint32_t getTLVLength() const override;
    // Copies the texts and numbers; the counts stay on this object.
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    // Plain accessors follow, and none of them recompute a count.
    int16_t dbBuffVersion() const { return dbBuffVersion_; }
    void setDbBuffVersion(int16_t dbBuffVersion) { dbBuffVersion_ = dbBuffVersion; }
    int16_t appID() const { return appID_; }
    void setAppID(int16_t appID) { appID_ = appID; }
    uint16_t clientTypeLen() const { return clientTypeLen_; }
    void setClientTypeLen(uint16_t clientTypeLen) { clientTypeLen_ = clientTypeLen; }
    const std::optional<std::string>& clientType() const { return clientType_; }
    void setClientType(std::optional<std::string> clientType) { clientType_ = std::move(clientType); }
    uint16_t clientOSVersionLen() const { return clientOSVersionLen_; }
    void setClientOSVersionLen(uint16_t clientOSVersionLen) { clientOSVersionLen_ = clientOSVersionLen; }
    const std::optional<std::string>& clientOSVersion() const { return clientOSVersion_; }
    void setClientOSVersion(std::optional<std::string> clientOSVersion)
    {
        clientOSVersion_ = std::move(clientOSVersion);
    }
    uint16_t clientVersionLen() const { return clientVersionLen_; }
    void setClientVersionLen(uint16_t clientVersionLen) { clientVersionLen_ = clientVersionLen; }
    const std::optional<std::string>& clientVersion() const { return clientVersion_; }
    void setClientVersion(std::optional<std::string> clientVersion) { clientVersion_ = std::move(clientVersion); }
    uint16_t screenLen() const { return screenLen_; }
    void setScreenLen(uint16_t screenLen) { screenLen_ = screenLen; }
    const std::optional<std::string>& screen() const { return screen_; }
    void setScreen(std::optional<std::string> screen) { screen_ = std::move(screen); }
    uint16_t appNameLen() const { return appNameLen_; }
    void setAppNameLen(uint16_t appNameLen) { appNameLen_ = appNameLen; }
    const std::optional<std::string>& appName() const { return appName_; }
    void setAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }
    uint16_t networkTypeLen() const { return networkTypeLen_; }
    void setNetworkTypeLen(uint16_t networkTypeLen) { networkTypeLen_ = networkTypeLen; }
    const std::optional<std::string>& networkType() const { return networkType_; }
    void setNetworkType(std::optional<std::string> networkType) { networkType_ = std::move(networkType); }
    uint16_t areaLen() const { return areaLen_; }
    void setAreaLen(uint16_t areaLen) { areaLen_ = areaLen; }
    const std::optional<std::string>& area() const { return area_; }
    void setArea(std::optional<std::string> area) { area_ = std::move(area); }
    uint16_t uuidLen() const { return uuidLen_; }
    void setUuidLen(uint16_t uuidLen) { uuidLen_ = uuidLen; }
    const std::optional<std::string>& uuid() const { return uuid_; }
    void setUuid(std::optional<std::string> uuid) { uuid_ = std::move(uuid); }
    // The signature number travels as a u32 on the wire and is kept signed here.
    int32_t getSig() const { return getSig_; }
    void setGetSig(int32_t getSig) { getSig_ = getSig; }
    uint16_t sdkVersionLen() const { return sdkVersionLen_; }
    void setSdkVersionLen(uint16_t sdkVersionLen) { sdkVersionLen_ = sdkVersionLen; }
    const std::optional<std::string>& sdkVersion() const { return sdkVersion_; }
    void setSdkVersion(std::optional<std::string> sdkVersion) { sdkVersion_ = std::move(sdkVersion); }

private:
    // Pairs a count member with its text member so that one loop can read or write both for any of
    // the eight fields.
    struct CountedTextField {
        uint16_t KPLoginTLV0x8::*count;
        std::optional<std::string> KPLoginTLV0x8::*text;
    };
    // The eight counted texts between the application id and the signature number, in wire order.
    static const std::array<CountedTextField, 8> kMiddleTexts;

    // Fields follow wire order, each count directly before its text, but the coding goes by
    // kMiddleTexts rather than by member order.
    int16_t dbBuffVersion_ = 0;
    int16_t appID_ = 0;
    uint16_t clientTypeLen_ = 0;
    std::optional<std::string> clientType_;
    uint16_t clientOSVersionLen_ = 0;
    std::optional<std::string> clientOSVersion_;
    uint16_t clientVersionLen_ = 0;
    std::optional<std::string> clientVersion_;
    uint16_t screenLen_ = 0;
    std::optional<std::string> screen_;
    uint16_t appNameLen_ = 0;
    std::optional<std::string> appName_;
    uint16_t networkTypeLen_ = 0;
    std::optional<std::string> networkType_;
    uint16_t areaLen_ = 0;
    std::optional<std::string> area_;
    uint16_t uuidLen_ = 0;
    std::optional<std::string> uuid_;
    // Not in the table: it comes after the eight texts and is coded by hand.
    int32_t getSig_ = 0;
    // Also coded outside the table, after getSig_, yet it counts toward the length like the
    // table's counts.
    uint16_t sdkVersionLen_ = 0;
    std::optional<std::string> sdkVersion_;
};
