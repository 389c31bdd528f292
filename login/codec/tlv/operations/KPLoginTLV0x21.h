#pragma once

// TLV 0x21: a user information text (counted) and an i8 union type, which the reply record widens
// with its sign (0x80 reads as -128). The value size is 3 plus the text's byte count.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x21 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x21(int16_t type = 0x21);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return 3u + valueLen_; }
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    uint16_t valueLen() const { return valueLen_; }
    void setValueLen(uint16_t valueLen) { valueLen_ = valueLen; }
    const std::optional<std::string>& nvalue() const { return nvalue_; }
    void setNvalue(std::optional<std::string> nvalue) { nvalue_ = std::move(nvalue); }
    int8_t ntype() const { return ntype_; }
    void setNtype(int8_t ntype) { ntype_ = ntype; }

private:
    uint16_t valueLen_ = 0;
    std::optional<std::string> nvalue_;
    int8_t ntype_ = 0;
};
