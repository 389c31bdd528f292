/*
 * Codes the device GUID block, whose binary header travels as hexadecimal text ahead of the GUID.
 * Encoding builds the 10-byte header in a scratch buffer and hex-encodes it. Decoding reverses
 * this: it reads 20 characters, decodes them and pulls each field from its fixed offset. Fill must
 * come before encode so that guidLen_ matches the GUID.
 */
#include "login/codec/tlv/account/KPLoginTLV0x4.h"

#include "base/Hex.h"
#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

namespace {

// Walks i from the top nibble down, shifting by 4*i so that each step brings the next nibble to
// the bottom.
void appendNibbles(uint32_t value, int nibbles, std::string& str)
{
    for (int i = nibbles - 1; i >= 0; --i)
        str += base::hexDigit(value >> (4 * i), base::HexCase::Lower);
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
    // The GUID count sits in the header at block offset 8, ahead of the text it counts.
    block.pushInt16(static_cast<int16_t>(guidLen_));
    // Each byte as "%x" with a "0" in front of a single digit: two lower-case digits always.
    return base::hexEncode(block.getBuffer(), base::HexCase::Lower);
}

int32_t KPLoginTLV0x4::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    buffer.pushString(blockText());
    // The GUID follows as bare bytes with no count of its own, since the header already holds the
    // count.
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
    // A value shorter than 20 characters cannot hold the header, so it is refused before any hex
    // decoding.
    if (!text || text->size() != kBlockTextLength)
        return KPLoginTLVDecodeResult::Malformed;
    std::optional<KPLoginBytes> block = base::hexDecode(*text);
    if (!block)
        return KPLoginTLVDecodeResult::Malformed;
    KPLoginByteBuffer blockBuffer(*block);
    // Offsets 0, 2, 4 and 8 follow the push order in blockText: two shorts, one int, then the
    // count.
    guidVersion_ = blockBuffer.popInt16AtLoc(0).value_or(0);
    terminalType_ = blockBuffer.popInt16AtLoc(2).value_or(0);
    osVersion_ = blockBuffer.popInt32AtLoc(4).value_or(0);
    guidLen_ = static_cast<uint16_t>(blockBuffer.popInt16AtLoc(8).value_or(0));
    guid_ = reader.readText(guidLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

// Twenty header characters plus the GUID bytes. Example: a 32-character GUID gives 52, which is
// what decode expects to consume.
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
