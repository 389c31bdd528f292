/*
 * Codes the account and the password as two counted texts and moves them to and from the request's
 * TLV info. The counts are taken from the texts in fillTLVWithTLVInfo and drive both the length
 * and the writes, so fill must come before encode.
 */
#include "login/codec/tlv/account/KPLoginTLV0x2.h"

#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x2::KPLoginTLV0x2(int16_t type)
    : KPLoginTLVBase(type)
{
}

void KPLoginTLV0x2::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    account_ = tlvInfo.account();
    accountLen_ = byteCount(account_);
    password_ = tlvInfo.password();
    passwordLen_ = byteCount(password_);
}

int32_t KPLoginTLV0x2::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    pushCountedText(buffer, accountLen_, account_);
    pushCountedText(buffer, passwordLen_, password_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x2::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    // After a decode the counts come from the wire, not from the texts, so getTLVLength then
    // reflects what was read.
    accountLen_ = reader.readUInt16();
    account_ = reader.readText(accountLen_);
    passwordLen_ = reader.readUInt16();
    password_ = reader.readText(passwordLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

// Two u16 counts plus both texts. Example: an 11-byte account and a 32-byte digest give 4 + 11 +
// 32 = 47.
uint32_t KPLoginTLV0x2::getTLVLength() const { return 4u + accountLen_ + passwordLen_; }

void KPLoginTLV0x2::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setAccount(account_);
    tlvInfo.setPassword(password_);
}
