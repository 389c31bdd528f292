#pragma once

// TLV 0x11: a token. A request carries the request state's token text as its UTF-8 bytes
// (tokenStr); an answer's value is kept as raw bytes (token). The length field is the byte count.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x11 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x11(int16_t type = 0x11);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    // Writes tokenStr when it is present, otherwise the token bytes.
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    // Keeps the value as token bytes and, when they are valid UTF-8, as tokenStr as well.
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return valueLength_; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    const std::optional<std::string>& tokenStr() const { return tokenStr_; }
    void setTokenStr(std::optional<std::string> tokenStr);
    const std::optional<KPLoginBytes>& token() const { return token_; }
    void setToken(std::optional<KPLoginBytes> token);

private:
    std::optional<std::string> tokenStr_;
    std::optional<KPLoginBytes> token_;
    uint16_t valueLength_ = 0;
};
