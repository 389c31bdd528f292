#pragma once

// TLV 0x04: the device GUID block. Its value is text: a 10-byte block (u16 GUID version, u16
// terminal type, u32 packed system version, u16 GUID byte count) written as 20 lower-case
// hexadecimal characters, followed by the GUID text. The length field is 20 plus the GUID's byte
// count. On system version 8.1.2 the value begins 00020002020108000020 when the GUID has 32
// characters.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x4 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x4(int16_t type = 0x4);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    // The service's side: the 20 characters must be hexadecimal and the block's GUID count must
    // account for the rest of the value.
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    // Append the 4 or 8 hexadecimal digits of the value to str, one digit per nibble, most
    // significant first. Offered beside the block coding, which does not use them.
    void appendShort(int16_t value, std::string& str) const;
    void appendInt(int32_t value, std::string& str) const;

    int16_t guidVersion() const { return guidVersion_; }
    void setGuidVersion(int16_t guidVersion) { guidVersion_ = guidVersion; }
    int16_t terminalType() const { return terminalType_; }
    void setTerminalType(int16_t terminalType) { terminalType_ = terminalType; }
    uint16_t guidLen() const { return guidLen_; }
    void setGuidLen(uint16_t guidLen) { guidLen_ = guidLen; }
    int32_t osVersion() const { return osVersion_; }
    void setOsVersion(int32_t osVersion) { osVersion_ = osVersion; }
    const std::optional<std::string>& guid() const { return guid_; }
    void setGuid(std::optional<std::string> guid) { guid_ = std::move(guid); }
    // Carried by the class for its users; the coding neither sets nor reads it.
    const std::optional<std::string>& guidVersionHexString() const { return guidVersionHexString_; }
    void setGuidVersionHexString(std::optional<std::string> text) { guidVersionHexString_ = std::move(text); }

    static constexpr uint32_t kBlockTextLength = 20;

private:
    std::string blockText() const;

    int16_t guidVersion_ = 0;
    int16_t terminalType_ = 0;
    uint16_t guidLen_ = 0;
    int32_t osVersion_ = 0;
    std::optional<std::string> guid_;
    std::optional<std::string> guidVersionHexString_;
};
