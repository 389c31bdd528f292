#pragma once

// TLV 0x13: the login report's figures: u32 milliseconds that the reported exchange took and u8 status
// of its answer (255 when it failed); length field 5.
// A length field other than 5 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x13 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x13(int16_t type = 0x13);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    int32_t elapsedTime() const { return elapsedTime_; }
    void setElapsedTime(int32_t elapsedTime) { elapsedTime_ = elapsedTime; }
    uint8_t replyCode() const { return replyCode_; }
    void setReplyCode(uint8_t replyCode) { replyCode_ = replyCode; }

    static constexpr uint32_t kValueSize = 5;

private:
    int32_t elapsedTime_ = 0;
    uint8_t replyCode_ = 0;
};
