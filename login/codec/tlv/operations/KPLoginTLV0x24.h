#pragma once

// TLV 0x24: the key of a login QR code. Answers never carry it: the client's decoder refuses the type.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x24 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x24(int16_t type = 0x24);

    const std::optional<std::string>& QRCodeKey() const { return text(); }
    void setQRCodeKey(std::optional<std::string> QRCodeKey) { setText(std::move(QRCodeKey)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
};
