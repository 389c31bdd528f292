#pragma once

// TLV 0x0e: the ticket's refresh and expiry intervals, two u32 values: the seconds after the ticket's
// creation at which it should be refreshed and at which it expires.
// A length field other than 8 is refused when decoding.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0xe final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0xe(int16_t type = 0xe);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return kValueSize; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    int32_t refreshInterval() const { return refreshInterval_; }
    void setRefreshInterval(int32_t refreshInterval) { refreshInterval_ = refreshInterval; }
    int32_t expiredInterval() const { return expiredInterval_; }
    void setExpiredInterval(int32_t expiredInterval) { expiredInterval_ = expiredInterval; }

    static constexpr uint32_t kValueSize = 8;

private:
    int32_t refreshInterval_ = 0;
    int32_t expiredInterval_ = 0;
};
