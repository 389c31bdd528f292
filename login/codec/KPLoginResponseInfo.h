#pragma once

// The reply record: what one answer of the account service carried, decoded from its header and
// its accepted TLVs. The decoder creates one per answer and hands it to the command that asked;
// nobody shares it. Fields whose TLV did not occur stay 0 or absent; byte runs are copies of the
// answer's bytes. The account service's side fills one to write its answer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "login/codec/Forward.h"

class KPLoginResponseInfo {
public:
    bool operator==(const KPLoginResponseInfo&) const = default;

    // Header: the status byte (0 is success; each command judges the others) and the echoed sequence number.
    uint8_t status() const { return status_; }
    void setStatus(uint8_t status) { status_ = status; }
    int32_t seq() const { return seq_; }
    void setSeq(int32_t seq) { seq_ = seq; }
    // TLV 0x03; the service's internal error text is not kept.
    int16_t errorVersion() const { return errorVersion_; }
    void setErrorVersion(int16_t errorVersion) { errorVersion_ = errorVersion; }
    int16_t errorCode() const { return errorCode_; }
    void setErrorCode(int16_t errorCode) { errorCode_ = errorCode; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::string> errorMessage) { errorMessage_ = std::move(errorMessage); }
    // TLV 0x0a.
    const std::optional<KPLoginBytes>& tgtA2() const { return tgtA2_; }
    void setTgtA2(std::optional<KPLoginBytes> tgtA2) { tgtA2_ = std::move(tgtA2); }
    // TLV 0x0e: seconds after the ticket's creation.
    int32_t refreshInterval() const { return refreshInterval_; }
    void setRefreshInterval(int32_t refreshInterval) { refreshInterval_ = refreshInterval; }
    int32_t expiredInterval() const { return expiredInterval_; }
    void setExpiredInterval(int32_t expiredInterval) { expiredInterval_ = expiredInterval; }
    // TLV 0x0f: a new captcha.
    const std::optional<std::string>& encryptKey() const { return encryptKey_; }
    void setEncryptKey(std::optional<std::string> encryptKey) { encryptKey_ = std::move(encryptKey); }
    const std::optional<KPLoginBytes>& picData() const { return picData_; }
    void setPicData(std::optional<KPLoginBytes> picData) { picData_ = std::move(picData); }
    // TLV 0x10.
    const std::optional<std::string>& pin() const { return pin_; }
    void setPin(std::optional<std::string> pin) { pin_ = std::move(pin); }
    // Never filled by the decoder; the token travels in token().
    const std::optional<std::string>& tokenString() const { return tokenString_; }
    void setTokenString(std::optional<std::string> tokenString) { tokenString_ = std::move(tokenString); }
    // TLV 0x11.
    const std::optional<KPLoginBytes>& token() const { return token_; }
    void setToken(std::optional<KPLoginBytes> token) { token_ = std::move(token); }
    // TLV 0x15.
    int32_t limitTime() const { return limitTime_; }
    void setLimitTime(int32_t limitTime) { limitTime_ = limitTime; }
    // TLV 0x17.
    const std::optional<std::string>& appToH5Url() const { return appToH5Url_; }
    void setAppToH5Url(std::optional<std::string> appToH5Url) { appToH5Url_ = std::move(appToH5Url); }
    // TLV 0x1b.
    int32_t messagePwdExpireTime() const { return messagePwdExpireTime_; }
    void setMessagePwdExpireTime(int32_t messagePwdExpireTime) { messagePwdExpireTime_ = messagePwdExpireTime; }
    // TLV 0x1d; unionType also from TLV 0x21, whichever comes later in the answer.
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> accessToken) { accessToken_ = std::move(accessToken); }
    int32_t expireTime() const { return expireTime_; }
    void setExpireTime(int32_t expireTime) { expireTime_ = expireTime; }
    const std::optional<std::string>& refreshToken() const { return refreshToken_; }
    void setRefreshToken(std::optional<std::string> refreshToken) { refreshToken_ = std::move(refreshToken); }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }
    const std::optional<std::string>& scope() const { return scope_; }
    void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }
    int32_t unionType() const { return unionType_; }
    void setUnionType(int32_t unionType) { unionType_ = unionType; }
    // TLV 0x1e.
    const std::optional<std::string>& welcomeUrl() const { return welcomeUrl_; }
    void setWelcomeUrl(std::optional<std::string> welcomeUrl) { welcomeUrl_ = std::move(welcomeUrl); }
    // TLV 0x21.
    const std::optional<std::string>& userInfo() const { return userInfo_; }
    void setUserInfo(std::optional<std::string> userInfo) { userInfo_ = std::move(userInfo); }
    // TLVs 0x26 and 0x32.
    const std::optional<std::string>& tips() const { return tips_; }
    void setTips(std::optional<std::string> tips) { tips_ = std::move(tips); }
    const std::optional<std::string>& buttionTips() const { return buttionTips_; }
    void setButtionTips(std::optional<std::string> buttionTips) { buttionTips_ = std::move(buttionTips); }
    // TLV 0x22: the QR-use type and its size.
    uint8_t type() const { return type_; }
    void setType(uint8_t type) { type_ = type; }
    int32_t size() const { return size_; }
    void setSize(int32_t size) { size_ = size; }

private:
    uint8_t status_ = 0;
    int32_t seq_ = 0;
    int16_t errorVersion_ = 0;
    int16_t errorCode_ = 0;
    std::optional<std::string> errorMessage_;
    std::optional<KPLoginBytes> tgtA2_;
    int32_t refreshInterval_ = 0;
    int32_t expiredInterval_ = 0;
    std::optional<std::string> encryptKey_;
    std::optional<KPLoginBytes> picData_;
    std::optional<std::string> pin_;
    std::optional<std::string> tokenString_;
    std::optional<KPLoginBytes> token_;
    int32_t limitTime_ = 0;
    std::optional<std::string> appToH5Url_;
    int32_t messagePwdExpireTime_ = 0;
    std::optional<std::string> accessToken_;
    int32_t expireTime_ = 0;
    std::optional<std::string> refreshToken_;
    std::optional<std::string> openID_;
    std::optional<std::string> scope_;
    int32_t unionType_ = 0;
    std::optional<std::string> welcomeUrl_;
    std::optional<std::string> userInfo_;
    std::optional<std::string> tips_;
    std::optional<std::string> buttionTips_;
    uint8_t type_ = 0;
    int32_t size_ = 0;
};
