#pragma once

// TLV 0x0a: the A2 login ticket as raw bytes; the length field is their count. Requests that
// renew or use a login send it; answers that make a login hand out the new one.

#include <optional>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0xa final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0xa(int16_t type = 0xa);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return valueLength_; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    const std::optional<KPLoginBytes>& tgtA2() const { return tgtA2_; }
    void setTgtA2(std::optional<KPLoginBytes> tgtA2);

private:
    std::optional<KPLoginBytes> tgtA2_;
    uint16_t valueLength_ = 0;
};
