#pragma once

// TLV 0x14: the online report's type, one u8 (1 launch, 2 became active, 3 entered background); length
// field 1.
// A length field other than 1 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x14 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x14(int16_t type = 0x14);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    uint8_t reportType() const { return reportType_; }
    void setReportType(uint8_t reportType) { reportType_ = reportType; }

    static constexpr uint32_t kValueSize = 1;

private:
    uint8_t reportType_ = 0;
};
