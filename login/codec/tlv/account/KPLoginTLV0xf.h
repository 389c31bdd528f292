#pragma once

// TLV 0x0f: a new captcha: the counted key text that identifies it to the service (it goes back
// in TLV 0x12 with the user's answer), then the counted picture bytes.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0xf final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0xf(int16_t type = 0xf);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    uint16_t encryptKeyLen() const { return encryptKeyLen_; }
    void setEncryptKeyLen(uint16_t encryptKeyLen) { encryptKeyLen_ = encryptKeyLen; }
    const std::optional<std::string>& encryptKey() const { return encryptKey_; }
    void setEncryptKey(std::optional<std::string> encryptKey) { encryptKey_ = std::move(encryptKey); }
    uint16_t picDataLen() const { return picDataLen_; }
    void setPicDataLen(uint16_t picDataLen) { picDataLen_ = picDataLen; }
    const std::optional<KPLoginBytes>& picData() const { return picData_; }
    void setPicData(std::optional<KPLoginBytes> picData) { picData_ = std::move(picData); }

private:
    uint16_t encryptKeyLen_ = 0;
    std::optional<std::string> encryptKey_;
    uint16_t picDataLen_ = 0;
    std::optional<KPLoginBytes> picData_;
};
