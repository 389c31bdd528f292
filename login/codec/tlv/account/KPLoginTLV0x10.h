/*
 * Declares TLV 0x10 as a raw-text TLV whose text is the pin. pin and setPin only forward to the
 * base's text accessors, so setting the pin also resets the length field.
 */
#pragma once

// TLV 0x10: the user pin, both in requests and in answers.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x10 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x10(int16_t type = 0x10);

    const std::optional<std::string>& pin() const { return text(); }
    void setPin(std::optional<std::string> pin) { setText(std::move(pin)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;
};
