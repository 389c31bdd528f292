#pragma once

// TLV 0x1c: the Natter authorisation code of the Natter logins.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x1c final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x1c(int16_t type = 0x1c);

    const std::optional<std::string>& code() const { return text(); }
    void setCode(std::optional<std::string> code) { setText(std::move(code)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
};
