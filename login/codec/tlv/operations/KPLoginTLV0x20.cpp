/*
 * Carries the KW access token and open id between the TLV info record and the wire, each text
 * stored with its own u16 count. fillTLVWithTLVInfo derives the counts with byteCount,
 * decodeFromBuffer takes them from the wire, and encodeWithBuffer writes them as stored.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x20.h"

#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x20::KPLoginTLV0x20(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x20::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    accessToken_ = tlvInfo.kwAccessToken();
    accessTokenLen_ = byteCount(accessToken_);
    openID_ = tlvInfo.kwOpenID();
    openIDLen_ = byteCount(openID_);
}

int32_t KPLoginTLV0x20::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, accessTokenLen_, accessToken_);
    pushCountedText(buffer, openIDLen_, openID_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x20::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    accessTokenLen_ = reader.readUInt16();
    // Each text is read with the count just before it, so this order must match encodeWithBuffer.
    accessToken_ = reader.readText(accessTokenLen_);
    openIDLen_ = reader.readUInt16();
    openID_ = reader.readText(openIDLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

// The 4 is the two u16 counts; a 32-byte token and a 16-byte open id give 52.
uint32_t KPLoginTLV0x20::getTLVLength() const { return 4u + accessTokenLen_ + openIDLen_; }

void KPLoginTLV0x20::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setKwAccessToken(accessToken_);
    tlvInfo.setKwOpenID(openID_);
}
