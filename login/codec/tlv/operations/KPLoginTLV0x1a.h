#pragma once

// TLV 0x1a: the SMS password, SMS code or new login password.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x1a final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x1a(int16_t type = 0x1a);

    const std::optional<std::string>& messagePwd() const { return text(); }
    void setMessagePwd(std::optional<std::string> messagePwd) { setText(std::move(messagePwd)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
};
