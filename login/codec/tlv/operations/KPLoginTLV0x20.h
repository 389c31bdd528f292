/*
 * Declares the KW token TLV, whose wire length is derived from two stored counts rather than from
 * the texts, and which takes part only in TLV-info copies.
 */
#pragma once

// TLV 0x20: the KW access token and open id of the KW logins, each counted.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x20 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x20(int16_t type = 0x20);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    uint16_t accessTokenLen() const { return accessTokenLen_; }
    // Changes only the count; pair it with setAccessToken, because encoding and getTLVLength use
    // the count as given.
    void setAccessTokenLen(uint16_t accessTokenLen) { accessTokenLen_ = accessTokenLen; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> accessToken) { accessToken_ = std::move(accessToken); }
    uint16_t openIDLen() const { return openIDLen_; }
    // Same as setAccessTokenLen, for the open id.
    void setOpenIDLen(uint16_t openIDLen) { openIDLen_ = openIDLen; }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }

private:
    // Kept in step with accessToken_ by fillTLVWithTLVInfo and decodeFromBuffer, but not by the
    // text setters.
    uint16_t accessTokenLen_ = 0;
    std::optional<std::string> accessToken_;
    uint16_t openIDLen_ = 0;
    std::optional<std::string> openID_;
};
