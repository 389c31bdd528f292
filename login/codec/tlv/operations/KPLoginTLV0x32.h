#pragma once

// TLV 0x32: the button tips text of the QR scan report's answer.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x32 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x32(int16_t type = 0x32);

    const std::optional<std::string>& buttionTips() const { return text(); }
    void setButtionTips(std::optional<std::string> buttionTips) { setText(std::move(buttionTips)); }

    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;
};
