#pragma once

// TLV 0x15: a limit time, one i32, handed to the delegates as the service sends it.
// A length field other than 4 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x15 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x15(int16_t type = 0x15);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    int32_t limitTime() const { return limitTime_; }
    void setLimitTime(int32_t limitTime) { limitTime_ = limitTime; }

    static constexpr uint32_t kValueSize = 4;

private:
    int32_t limitTime_ = 0;
};
