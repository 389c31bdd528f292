#pragma once

// TLV 0x26: the tips text of the QR answers. The request state holds a tips text for this type too,
// which no command sends.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x26 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x26(int16_t type = 0x26);

    const std::optional<std::string>& tips() const { return text(); }
    void setTips(std::optional<std::string> tips) { setText(std::move(tips)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;
};
