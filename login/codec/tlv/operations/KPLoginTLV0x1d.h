/*
 * Declares the social-login token set TLV, which keeps each of its four texts in an optional
 * beside a separate u16 count. The count, not the text, is what encoding writes and what
 * getTLVLength sums, so both must describe the same bytes. Only the wire methods and the
 * response-record copies are overridden; there are no TLV-info overrides.
 */
#pragma once

// TLV 0x1d: the token set of a social login: counted access token, i32 expiry time, counted
// refresh token, counted open id, counted scope and an i8 union type, which the reply record
// widens with its sign. The value size is 13 plus the four byte counts.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x1d final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x1d(int16_t type = 0x1d);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    uint16_t accessTokenLen() const { return accessTokenLen_; }
    // Sets only the count; a caller that uses setAccessToken sets this too, since encoding trusts
    // the count.
    void setAccessTokenLen(uint16_t accessTokenLen) { accessTokenLen_ = accessTokenLen; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> accessToken) { accessToken_ = std::move(accessToken); }
    int32_t expireTime() const { return expireTime_; }
    void setExpireTime(int32_t expireTime) { expireTime_ = expireTime; }
    uint16_t refreshTokenLen() const { return refreshTokenLen_; }
    // Like setAccessTokenLen, this leaves the text unchanged.
    void setRefreshTokenLen(uint16_t refreshTokenLen) { refreshTokenLen_ = refreshTokenLen; }
    const std::optional<std::string>& refreshToken() const { return refreshToken_; }
    void setRefreshToken(std::optional<std::string> refreshToken) { refreshToken_ = std::move(refreshToken); }
    uint16_t openIDLen() const { return openIDLen_; }
    // Like setAccessTokenLen, this leaves the text unchanged.
    void setOpenIDLen(uint16_t openIDLen) { openIDLen_ = openIDLen; }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }
    uint16_t scopeLen() const { return scopeLen_; }
    // Like setAccessTokenLen, this leaves the text unchanged.
    void setScopeLen(uint16_t scopeLen) { scopeLen_ = scopeLen; }
    const std::optional<std::string>& scope() const { return scope_; }
    void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }
    // Written as one byte through a uint8_t cast, so -1 goes out as 0xFF.
    int8_t ntype() const { return ntype_; }
    void setNtype(int8_t ntype) { ntype_ = ntype; }

private:
    uint16_t accessTokenLen_ = 0;
    std::optional<std::string> accessToken_;
    // Decoded from an unsigned read and then cast, so values with the top bit set come out
    // negative.
    int32_t expireTime_ = 0;
    uint16_t refreshTokenLen_ = 0;
    std::optional<std::string> refreshToken_;
    uint16_t openIDLen_ = 0;
    std::optional<std::string> openID_;
    uint16_t scopeLen_ = 0;
    std::optional<std::string> scope_;
    int8_t ntype_ = 0;
};
