#pragma once

// TLV 0x1b: the expiry time of an SMS password, one i32, handed on as the service sends it.
// A length field other than 4 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x1b final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x1b(int16_t type = 0x1b);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    int32_t messagePwdExpireTime() const { return messagePwdExpireTime_; }
    void setMessagePwdExpireTime(int32_t messagePwdExpireTime) { messagePwdExpireTime_ = messagePwdExpireTime; }

    static constexpr uint32_t kValueSize = 4;

private:
    int32_t messagePwdExpireTime_ = 0;
};
