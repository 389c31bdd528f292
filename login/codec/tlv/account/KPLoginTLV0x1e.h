#pragma once

// TLV 0x1e: the welcome address that some login answers carry.

#include "login/codec/tlv/KPLoginTLVRawText.h"

class KPLoginTLV0x1e final : public KPLoginTLVRawText {
public:
    explicit KPLoginTLV0x1e(int16_t type = 0x1e);

    const std::optional<std::string>& url() const { return text(); }
    void setUrl(std::optional<std::string> url) { setText(std::move(url)); }

    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;
};
