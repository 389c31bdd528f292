/*
 * Encodes and decodes the captcha key together with either the typed answer or the refresh marker,
 * and moves both between this object and the request's TLV info. fillTLVWithTLVInfo must run
 * before encodeWithBuffer, because the counts it derives from the texts feed both getTLVLength and
 * the counted writes.
 */
#include "login/codec/tlv/account/KPLoginTLV0x12.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x12::KPLoginTLV0x12(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x12::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    encryptKey_ = tlvInfo.encryptKey();
    encryptKeyLen_ = byteCount(encryptKey_);
    authCode_ = tlvInfo.authCode();
    authCodeLen_ = byteCount(authCode_);
    refresh_ = tlvInfo.refreshAuthCode();
    // The refresh marker is reset on every fill, so any character set earlier through
    // setAuthCodeChar is overwritten here.
    authCodeChar_ = '0';
    authCodeCharLen_ = 1;
}

int32_t KPLoginTLV0x12::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, encryptKeyLen_, encryptKey_);
    if (refresh_) {
        // The marker is a char, not a text, so its count and byte are pushed directly. Example: a
        // 4-byte key gives 2 + 4 + 2 + 1 = 9 bytes, which equals 4 + 5.
        buffer.pushInt16(static_cast<int16_t>(authCodeCharLen_));
        buffer.pushByte(static_cast<uint8_t>(authCodeChar_));
    } else {
        pushCountedText(buffer, authCodeLen_, authCode_);
    }
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x12::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    encryptKeyLen_ = reader.readUInt16();
    encryptKey_ = reader.readText(encryptKeyLen_);
    authCodeLen_ = reader.readUInt16();
    authCode_ = reader.readText(authCodeLen_);
    // Reset so that copyToTLVInfo reports an answer, and a later encode of this object writes the
    // decoded answer back.
    refresh_ = false;
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

uint32_t KPLoginTLV0x12::getTLVLength() const
{
    // The refresh form's character is one byte, whatever authCodeCharLen holds.
    return refresh_ ? encryptKeyLen_ + 5u : encryptKeyLen_ + authCodeLen_ + 4u;
}

void KPLoginTLV0x12::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setEncryptKey(encryptKey_);
    tlvInfo.setAuthCode(authCode_);
    tlvInfo.setRefreshAuthCode(refresh_);
}
