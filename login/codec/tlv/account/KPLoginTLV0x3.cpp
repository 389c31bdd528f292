/*
 * Codes the service's error block and maps it to and from the response info. Decoding keeps every
 * field on the object, but copyToResponseInfo passes on only the version, the code and the user
 * text. fillTLVWithResponseInfo builds an encodable block from a response, with an empty internal
 * text.
 */
#include "login/codec/tlv/account/KPLoginTLV0x3.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x3::KPLoginTLV0x3(int16_t type)
    : KPLoginTLVBase(type)
{
}

int32_t KPLoginTLV0x3::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    buffer.pushInt16(errorVersion_);
    buffer.pushInt16(errorCode_);
    pushCountedText(buffer, internalErrorLen_, internalError_);
    pushCountedText(buffer, userErrorLen_, userError_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x3::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // Both shorts are read unsigned and cast, so a code of 0xFFFF becomes -1.
    errorVersion_ = static_cast<int16_t>(reader.readUInt16());
    errorCode_ = static_cast<int16_t>(reader.readUInt16());
    internalErrorLen_ = reader.readUInt16();
    internalError_ = reader.readText(internalErrorLen_);
    userErrorLen_ = reader.readUInt16();
    userError_ = reader.readText(userErrorLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

// Four u16 fields plus both texts. Example: an empty internal text and a 12-byte user text give 8
// + 0 + 12 = 20.
uint32_t KPLoginTLV0x3::getTLVLength() const { return 8u + internalErrorLen_ + userErrorLen_; }

void KPLoginTLV0x3::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const
{
    responseInfo.setErrorVersion(errorVersion_);
    responseInfo.setErrorCode(errorCode_);
    responseInfo.setErrorMessage(userError_);
}

void KPLoginTLV0x3::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    errorVersion_ = responseInfo.errorVersion();
    errorCode_ = responseInfo.errorCode();
    // The response info holds no internal text, so it is cleared along with a zero count, which
    // keeps the length and the writes in step.
    internalError_.reset();
    internalErrorLen_ = 0;
    userError_ = responseInfo.errorMessage();
    userErrorLen_ = byteCount(userError_);
}
