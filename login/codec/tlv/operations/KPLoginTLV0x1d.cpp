/*
 * Encodes and decodes a social login's token set, and copies it to and from the response record.
 * Each text is paired with a u16 count that encodeWithBuffer writes before it and getTLVLength
 * adds up, so each count must match its text. fillTLVWithResponseInfo keeps them in step through
 * byteCount, while decodeFromBuffer takes them from the wire.
 */
#include "login/codec/tlv/operations/KPLoginTLV0x1d.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x1d::KPLoginTLV0x1d(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x1d::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, accessTokenLen_, accessToken_);
    buffer.pushInt32(expireTime_);
    pushCountedText(buffer, refreshTokenLen_, refreshToken_);
    pushCountedText(buffer, openIDLen_, openID_);
    pushCountedText(buffer, scopeLen_, scope_);
    buffer.pushByte(static_cast<uint8_t>(ntype_));
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x1d::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    accessTokenLen_ = reader.readUInt16();
    // Each readText uses the count read just before it, so the read order must follow the write
    // order in encodeWithBuffer exactly.
    accessToken_ = reader.readText(accessTokenLen_);
    expireTime_ = static_cast<int32_t>(reader.readUInt32());
    refreshTokenLen_ = reader.readUInt16();
    refreshToken_ = reader.readText(refreshTokenLen_);
    openIDLen_ = reader.readUInt16();
    openID_ = reader.readText(openIDLen_);
    scopeLen_ = reader.readUInt16();
    scope_ = reader.readText(scopeLen_);
    ntype_ = static_cast<int8_t>(reader.readByte());
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

uint32_t KPLoginTLV0x1d::getTLVLength() const
{
    // 13 is four u16 counts (8), the i32 expiry (4) and the type byte (1); tokens of 10, 20, 5 and
    // 3 bytes give 51.
    return 13u + accessTokenLen_ + refreshTokenLen_ + openIDLen_ + scopeLen_;
}

void KPLoginTLV0x1d::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setAccessToken(accessToken_);
    responseInfo.setExpireTime(expireTime_);
    responseInfo.setRefreshToken(refreshToken_);
    responseInfo.setOpenID(openID_);
    responseInfo.setScope(scope_);
    responseInfo.setUnionType(ntype_);
}

void KPLoginTLV0x1d::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    accessToken_ = responseInfo.accessToken();
    accessTokenLen_ = byteCount(accessToken_);
    expireTime_ = responseInfo.expireTime();
    refreshToken_ = responseInfo.refreshToken();
    refreshTokenLen_ = byteCount(refreshToken_);
    openID_ = responseInfo.openID();
    openIDLen_ = byteCount(openID_);
    scope_ = responseInfo.scope();
    scopeLen_ = byteCount(scope_);
    // Narrowing to int8_t wraps values outside -128..127, so a union type of 200 is stored as -56.
    ntype_ = static_cast<int8_t>(responseInfo.unionType());
}
