#pragma once

// The request state: one mutable record per facade of everything that the login library's
// requests send. The facade fills it once from the client description, the keychain and the
// device, and writes each operation's inputs into it before the operation's request starts; the
// encoder copies the fields into the header and the TLVs when a frame is written; the engine and
// the commands write back timing, reply codes, tickets and captcha keys.
//
// It is a plain value record without a lock of its own. It is shared (through a shared_ptr) by the
// facade and every request of that facade and is written from the caller's thread and from
// workers, so its owner serialises every access, the encoder's reads included. Being a value, it
// can also be copied as a whole, which gives a request a snapshot that later writes cannot change.
// A new record has every number 0, every flag false and every text and byte run absent.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "login/codec/Forward.h"

class KPLoginTLVInfo {
public:
    bool operator==(const KPLoginTLVInfo&) const = default;

    // Header fields.
    int64_t uid() const { return uid_; }
    void setUid(int64_t uid) { uid_ = uid; }
    int32_t partion() const { return partion_; }
    void setPartion(int32_t partion) { partion_ = partion; }
    // Drawn once per facade; every request carries it and every answer must echo it.
    int32_t seq() const { return seq_; }
    void setSeq(int32_t seq) { seq_ = seq; }
    int32_t clientIP() const { return clientIP_; }
    void setClientIP(int32_t clientIP) { clientIP_ = clientIP; }
    int16_t headerVersion() const { return headerVersion_; }
    void setHeaderVersion(int16_t headerVersion) { headerVersion_ = headerVersion; }
    // Account and password of the password login (TLV 0x02; the account also in 0x18).
    const std::optional<std::string>& account() const { return account_; }
    void setAccount(std::optional<std::string> account) { account_ = std::move(account); }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }
    // Device GUID block (TLV 0x04).
    int16_t guidVersion() const { return guidVersion_; }
    void setGuidVersion(int16_t guidVersion) { guidVersion_ = guidVersion; }
    int16_t terminalType() const { return terminalType_; }
    void setTerminalType(int16_t terminalType) { terminalType_ = terminalType; }
    int32_t osVer() const { return osVer_; }
    void setOsVer(int32_t osVer) { osVer_ = osVer; }
    const std::optional<std::string>& guid() const { return guid_; }
    void setGuid(std::optional<std::string> guid) { guid_ = std::move(guid); }
    // Client description (TLV 0x08); appID also goes into the header.
    int16_t dbBufVer() const { return dbBufVer_; }
    void setDbBufVer(int16_t dbBufVer) { dbBufVer_ = dbBufVer; }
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
    const std::optional<std::string>& networkType() const { return networkType_; }
    void setNetworkType(std::optional<std::string> networkType) { networkType_ = std::move(networkType); }
    const std::optional<std::string>& area() const { return area_; }
    void setArea(std::optional<std::string> area) { area_ = std::move(area); }
    const std::optional<std::string>& uuid() const { return uuid_; }
    void setUuid(std::optional<std::string> uuid) { uuid_ = std::move(uuid); }
    int32_t getSig() const { return getSig_; }
    void setGetSig(int32_t getSig) { getSig_ = getSig; }
    const std::optional<std::string>& sdkVersion() const { return sdkVersion_; }
    void setSdkVersion(std::optional<std::string> sdkVersion) { sdkVersion_ = std::move(sdkVersion); }
    // Stored login: the A2 ticket (TLV 0x0a) and the user pin (TLV 0x10).
    const std::optional<KPLoginBytes>& tgtA2() const { return tgtA2_; }
    void setTgtA2(std::optional<KPLoginBytes> tgtA2) { tgtA2_ = std::move(tgtA2); }
    const std::optional<std::string>& pin() const { return pin_; }
    void setPin(std::optional<std::string> pin) { pin_ = std::move(pin); }
    // Token handed back to the service (TLV 0x11).
    const std::optional<std::string>& token() const { return token_; }
    void setToken(std::optional<std::string> token) { token_ = std::move(token); }
    // Captcha (TLV 0x12): a present, non-empty key also decides whether the login commands send 0x12.
    const std::optional<std::string>& encryptKey() const { return encryptKey_; }
    void setEncryptKey(std::optional<std::string> encryptKey) { encryptKey_ = std::move(encryptKey); }
    const std::optional<std::string>& authCode() const { return authCode_; }
    void setAuthCode(std::optional<std::string> authCode) { authCode_ = std::move(authCode); }
    // True: TLV 0x12 asks for a new picture instead of carrying an answer.
    bool refreshAuthCode() const { return refreshAuthCode_; }
    void setRefreshAuthCode(bool refreshAuthCode) { refreshAuthCode_ = refreshAuthCode; }
    // Login report (TLV 0x13): milliseconds and status of the reported exchange, 255 when it failed.
    int32_t elapsedTime() const { return elapsedTime_; }
    void setElapsedTime(int32_t elapsedTime) { elapsedTime_ = elapsedTime; }
    uint8_t replyCode() const { return replyCode_; }
    void setReplyCode(uint8_t replyCode) { replyCode_ = replyCode; }
    // Online report (TLV 0x14).
    uint8_t reportType() const { return reportType_; }
    void setReportType(uint8_t reportType) { reportType_ = reportType; }
    // Text of a jump-token request (TLV 0x17).
    const std::optional<std::string>& appToH5Url() const { return appToH5Url_; }
    void setAppToH5Url(std::optional<std::string> appToH5Url) { appToH5Url_ = std::move(appToH5Url); }
    // Phone and SMS operations (TLVs 0x19, 0x1a).
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(std::optional<std::string> phoneNumber) { phoneNumber_ = std::move(phoneNumber); }
    const std::optional<std::string>& messagePwd() const { return messagePwd_; }
    void setMessagePwd(std::optional<std::string> messagePwd) { messagePwd_ = std::move(messagePwd); }
    // Social logins (TLVs 0x1c, 0x20).
    const std::optional<std::string>& ntCode() const { return ntCode_; }
    void setNtCode(std::optional<std::string> ntCode) { ntCode_ = std::move(ntCode); }
    const std::optional<std::string>& kwAccessToken() const { return kwAccessToken_; }
    void setKwAccessToken(std::optional<std::string> kwAccessToken) { kwAccessToken_ = std::move(kwAccessToken); }
    const std::optional<std::string>& kwOpenID() const { return kwOpenID_; }
    void setKwOpenID(std::optional<std::string> kwOpenID) { kwOpenID_ = std::move(kwOpenID); }
    // Key of a login QR code (TLV 0x24).
    const std::optional<std::string>& qrCodeKey() const { return qrCodeKey_; }
    void setQrCodeKey(std::optional<std::string> qrCodeKey) { qrCodeKey_ = std::move(qrCodeKey); }
    // Nothing writes these three; a frame that carried TLV 0x26 would send an empty text.
    const std::optional<std::string>& tips() const { return tips_; }
    void setTips(std::optional<std::string> tips) { tips_ = std::move(tips); }
    const std::optional<std::string>& buttionTips() const { return buttionTips_; }
    void setButtionTips(std::optional<std::string> buttionTips) { buttionTips_ = std::move(buttionTips); }
    uint8_t type() const { return type_; }
    void setType(uint8_t type) { type_ = type; }

private:
    int64_t uid_ = 0;
    int32_t partion_ = 0;
    int32_t seq_ = 0;
    int32_t clientIP_ = 0;
    int16_t headerVersion_ = 0;
    std::optional<std::string> account_;
    std::optional<std::string> password_;
    int16_t guidVersion_ = 0;
    int16_t terminalType_ = 0;
    int32_t osVer_ = 0;
    std::optional<std::string> guid_;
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
    std::optional<std::string> sdkVersion_;
    std::optional<KPLoginBytes> tgtA2_;
    std::optional<std::string> pin_;
    std::optional<std::string> token_;
    std::optional<std::string> encryptKey_;
    std::optional<std::string> authCode_;
    bool refreshAuthCode_ = false;
    int32_t elapsedTime_ = 0;
    uint8_t replyCode_ = 0;
    uint8_t reportType_ = 0;
    std::optional<std::string> appToH5Url_;
    std::optional<std::string> phoneNumber_;
    std::optional<std::string> messagePwd_;
    std::optional<std::string> ntCode_;
    std::optional<std::string> kwAccessToken_;
    std::optional<std::string> kwOpenID_;
    std::optional<std::string> qrCodeKey_;
    std::optional<std::string> tips_;
    std::optional<std::string> buttionTips_;
    uint8_t type_ = 0;
};
