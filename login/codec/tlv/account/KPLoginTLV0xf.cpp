/*
 * Moves a captcha's key text and picture bytes between the wire and the response record, each
 * stored beside its own u16 count. Encoding takes the header length from getTLVLength and writes
 * each count before its data. Decoding reads each count and then that many bytes, in the same
 * order.
 */
#include "login/codec/tlv/account/KPLoginTLV0xf.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0xf::KPLoginTLV0xf(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0xf::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, encryptKeyLen_, encryptKey_);
    // The cast only fits pushInt16's type; counts above 32767 keep their low 16 bits.
    buffer.pushInt16(static_cast<int16_t>(picDataLen_));
    pushBytes(buffer, picDataLen_, picData_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0xf::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    encryptKeyLen_ = reader.readUInt16();
    encryptKey_ = reader.readText(encryptKeyLen_);
    picDataLen_ = reader.readUInt16();
    picData_ = reader.readBytes(picDataLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

// The 4 covers the two u16 counts: a 6-byte key and a 100-byte picture give 110.
uint32_t KPLoginTLV0xf::getTLVLength() const { return 4u + encryptKeyLen_ + picDataLen_; }

void KPLoginTLV0xf::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setEncryptKey(encryptKey_);
    responseInfo.setPicData(picData_);
}

void KPLoginTLV0xf::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    encryptKey_ = responseInfo.encryptKey();
    // Counts are recomputed here; the plain setters change only one side of a pair, so callers
    // that use them set both.
    encryptKeyLen_ = byteCount(encryptKey_);
    picData_ = responseInfo.picData();
    picDataLen_ = byteCount(picData_);
}
