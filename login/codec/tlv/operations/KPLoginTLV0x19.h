#pragma once

// TLV 0x19: the phone number of the phone and SMS operations.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x19 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x19(int16_t type = 0x19);

    const std::optional<std::string>& phoneNumber() const { return text(); }
    void setPhoneNumber(std::optional<std::string> phoneNumber) { setText(std::move(phoneNumber)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
};
