#pragma once

// TLV 0x22: the QR-use type (u8) and the size that comes with it (i32); length field 5.
// A length field other than 5 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x22 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x22(int16_t type = 0x22);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    uint8_t qrUseType() const { return qrUseType_; }
    void setQrUseType(uint8_t qrUseType) { qrUseType_ = qrUseType; }
    int32_t size() const { return size_; }
    void setSize(int32_t size) { size_ = size; }

    static constexpr uint32_t kValueSize = 5;

private:
    uint8_t qrUseType_ = 0;
    int32_t size_ = 0;
};
