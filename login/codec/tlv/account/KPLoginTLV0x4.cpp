#include "login/codec/tlv/account/KPLoginTLV0x4.h"

#include <cstdio>

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendNibbles(uint32_t value, int nibbles, std::string& str)
{
    for (int i = nibbles - 1; i >= 0; --i) {
        char digit[4];
        std::snprintf(digit, sizeof digit, "%x", (value >> (4 * i)) & 0xF);
        str += digit;
    }
}

} // namespace

KPLoginTLV0x4::KPLoginTLV0x4(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x4::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    guidVersion_ = tlvInfo.guidVersion();
    terminalType_ = tlvInfo.terminalType();
    osVersion_ = tlvInfo.osVer();
    guid_ = tlvInfo.guid();
    guidLen_ = byteCount(guid_);
}

std::string KPLoginTLV0x4::blockText() const
{
    KPLoginByteBuffer block;
    block.pushInt16(guidVersion_);
    block.pushInt16(terminalType_);
    block.pushInt32(osVersion_);
    block.pushInt16(static_cast<int16_t>(guidLen_));
    // Each byte as "%x", with a "0" in front of a single digit: always two characters.
    std::string text;
    for (uint8_t byte : block.getBuffer()) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%x", byte);
        if (digits[1] == '\0')
            text += '0';
        text += digits;
    }
    return text;
}

int32_t KPLoginTLV0x4::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    buffer.pushString(blockText());
    pushTextBytes(buffer, guidLen_, guid_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x4::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    std::optional<std::string> text = reader.readText(kBlockTextLength);
    if (!text || text->size() != kBlockTextLength)
        return KPLoginTLVDecodeResult::Malformed;
    KPLoginBytes block;
    for (size_t i = 0; i < kBlockTextLength; i += 2) {
        int high = hexValue((*text)[i]);
        int low = hexValue((*text)[i + 1]);
        if (high < 0 || low < 0)
            return KPLoginTLVDecodeResult::Malformed;
        block.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    KPLoginByteBuffer blockBuffer(block);
    guidVersion_ = blockBuffer.popInt16AtLoc(0).value_or(0);
    terminalType_ = blockBuffer.popInt16AtLoc(2).value_or(0);
    osVersion_ = blockBuffer.popInt32AtLoc(4).value_or(0);
    guidLen_ = static_cast<uint16_t>(blockBuffer.popInt16AtLoc(8).value_or(0));
    guid_ = reader.readText(guidLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

uint32_t KPLoginTLV0x4::getTLVLength() const { return kBlockTextLength + guidLen_; }

void KPLoginTLV0x4::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setGuidVersion(guidVersion_);
    tlvInfo.setTerminalType(terminalType_);
    tlvInfo.setOsVer(osVersion_);
    tlvInfo.setGuid(guid_);
}

void KPLoginTLV0x4::appendShort(int16_t value, std::string& str) const
{
    appendNibbles(static_cast<uint16_t>(value), 4, str);
}

void KPLoginTLV0x4::appendInt(int32_t value, std::string& str) const
{
    appendNibbles(static_cast<uint32_t>(value), 8, str);
}
