#pragma once

// TLV 0x17: the text of a jump-token request, and the address to open with the jump token in its answer.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x17 final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x17(int16_t type = 0x17);

    const std::optional<std::string>& url() const { return text(); }
    void setUrl(std::optional<std::string> url) { setText(std::move(url)); }

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;
};
