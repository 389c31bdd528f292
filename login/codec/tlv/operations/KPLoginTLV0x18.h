#pragma once

// TLV 0x18: the account name that the two reports carry.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x18 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x18(int16_t type = 0x18);

    const std::optional<std::string>& account() const { return text(); }
    void setAccount(std::optional<std::string> account) { setText(std::move(account)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
};
