/*
 * Codes TLV 0x11, whose token is held either as text or as raw bytes. Each setter clears the other
 * form and takes its length from the form it set. A request fills the text form, and an answer
 * fills the byte form.
 */
#include "login/codec/tlv/account/KPLoginTLV0x11.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x11::KPLoginTLV0x11(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x11::setTokenStr(std::optional<std::string> tokenStr)
{
    tokenStr_ = std::move(tokenStr);
    token_.reset();
    valueLength_ = byteCount(tokenStr_);
}

void KPLoginTLV0x11::setToken(std::optional<KPLoginBytes> token)
{
    token_ = std::move(token);
    tokenStr_.reset();
    valueLength_ = byteCount(token_);
}

void KPLoginTLV0x11::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) { setTokenStr(tlvInfo.token()); }

int32_t KPLoginTLV0x11::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, valueLength_);
    // After a decode both forms can be present; the text form wins here.
    if (tokenStr_)
        pushTextBytes(buffer, valueLength_, tokenStr_);
    else
        pushBytes(buffer, valueLength_, token_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x11::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    uint32_t valueLoc = atLoc + kTypeAndLengthSize;
    KPLoginTLVValueReader reader(buffer, valueLoc, length);
    token_ = reader.readBytes(length);
    // Decoding keeps both forms: bytes for the reply record, and text for the request state. The
    // text is read straight from the buffer, outside the reader, so the cursor moves past the
    // value only once.
    tokenStr_ = buffer.popStringAtLocLength(valueLoc, length);
    valueLength_ = length;
    // readBytes consumes the whole length, so the result is Malformed only when the value runs
    // past the frame.
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

void KPLoginTLV0x11::copyToResponseInfo(KPLoginResponseInfo& responseInfo) const { responseInfo.setToken(token_); }
void KPLoginTLV0x11::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const { tlvInfo.setToken(tokenStr_); }
void KPLoginTLV0x11::fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo)
{
    setToken(responseInfo.token());
}
