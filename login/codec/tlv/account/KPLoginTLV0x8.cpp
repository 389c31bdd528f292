/*
 * Codes the client description and moves it to and from the request's TLV info. The eight middle
 * texts are walked through kMiddleTexts, a table of member pointers, so fill, encode, decode and
 * length all share one wire order, while the fixed fields around them are coded by hand. Fill must
 * come before encode, since it derives every count.
 */
#include "login/codec/tlv/account/KPLoginTLV0x8.h"

#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVValueReader.h"

KPLoginTLV0x8::KPLoginTLV0x8(int16_t type)
    : KPLoginTLVBase(type)
{
}

// This order is the wire order for all four loops, and reordering entries changes the bytes sent
// and read. copyToTLVInfo names each field directly and does not depend on it.
const std::array<KPLoginTLV0x8::CountedTextField, 8> KPLoginTLV0x8::kMiddleTexts = { {
    { &KPLoginTLV0x8::clientTypeLen_, &KPLoginTLV0x8::clientType_ },
    { &KPLoginTLV0x8::clientOSVersionLen_, &KPLoginTLV0x8::clientOSVersion_ },
    { &KPLoginTLV0x8::clientVersionLen_, &KPLoginTLV0x8::clientVersion_ },
    { &KPLoginTLV0x8::screenLen_, &KPLoginTLV0x8::screen_ },
    { &KPLoginTLV0x8::appNameLen_, &KPLoginTLV0x8::appName_ },
    { &KPLoginTLV0x8::networkTypeLen_, &KPLoginTLV0x8::networkType_ },
    { &KPLoginTLV0x8::areaLen_, &KPLoginTLV0x8::area_ },
    { &KPLoginTLV0x8::uuidLen_, &KPLoginTLV0x8::uuid_ },
} };

void KPLoginTLV0x8::fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo)
{
    dbBuffVersion_ = tlvInfo.dbBufVer();
    appID_ = tlvInfo.appID();
    clientType_ = tlvInfo.clientType();
    clientOSVersion_ = tlvInfo.clientOSVersion();
    clientVersion_ = tlvInfo.appClientVer();
    screen_ = tlvInfo.screen();
    appName_ = tlvInfo.appName();
    networkType_ = tlvInfo.networkType();
    area_ = tlvInfo.area();
    uuid_ = tlvInfo.uuid();
    // Each count is recomputed from its text, so counts set earlier through setters are
    // overwritten.
    for (const CountedTextField& field : kMiddleTexts)
        this->*field.count = byteCount(this->*field.text);
    getSig_ = tlvInfo.getSig();
    sdkVersion_ = tlvInfo.sdkVersion();
    sdkVersionLen_ = byteCount(sdkVersion_);
}

int32_t KPLoginTLV0x8::encodeWithBuffer(KPLoginByteBuffer& buffer) const
{
    pushTypeAndLength(buffer, getTLVLength());
    buffer.pushInt16(dbBuffVersion_);
    buffer.pushInt16(appID_);
    for (const CountedTextField& field : kMiddleTexts)
        pushCountedText(buffer, this->*field.count, this->*field.text);
    // The signature number sits between the table's texts and the library version, so it is pushed
    // after the loop.
    buffer.pushInt32(getSig_);
    pushCountedText(buffer, sdkVersionLen_, sdkVersion_);
    return 0;
}

KPLoginTLVDecodeResult KPLoginTLV0x8::decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc)
{
    uint16_t length = 0;
    KPLoginTLVDecodeResult result = openValue(buffer, atLoc, length);
    if (result != KPLoginTLVDecodeResult::Read)
        return result;
    KPLoginTLVValueReader reader(buffer, atLoc + kTypeAndLengthSize, length);
    dbBuffVersion_ = static_cast<int16_t>(reader.readUInt16());
    appID_ = static_cast<int16_t>(reader.readUInt16());
    for (const CountedTextField& field : kMiddleTexts) {
        // The count is read first and then used as the text's size, so after decoding each entry's
        // count comes from the wire.
        this->*field.count = reader.readUInt16();
        this->*field.text = reader.readText(this->*field.count);
    }
    // Read unsigned and cast, so the bits pass unchanged into the signed field.
    getSig_ = static_cast<int32_t>(reader.readUInt32());
    sdkVersionLen_ = reader.readUInt16();
    sdkVersion_ = reader.readText(sdkVersionLen_);
    return reader.isComplete() ? KPLoginTLVDecodeResult::Read : KPLoginTLVDecodeResult::Malformed;
}

uint32_t KPLoginTLV0x8::getTLVLength() const
{
    // 26 is the fixed part: two u16 fields, nine u16 counts and the u32, that is 4 + 18 + 4. The
    // loop then adds the eight middle counts.
    uint32_t length = 26u + sdkVersionLen_;
    for (const CountedTextField& field : kMiddleTexts)
        length += this->*field.count;
    return length;
}

void KPLoginTLV0x8::copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const
{
    tlvInfo.setDbBufVer(dbBuffVersion_);
    tlvInfo.setAppID(appID_);
    tlvInfo.setClientType(clientType_);
    tlvInfo.setClientOSVersion(clientOSVersion_);
    tlvInfo.setAppClientVer(clientVersion_);
    tlvInfo.setScreen(screen_);
    tlvInfo.setAppName(appName_);
    tlvInfo.setNetworkType(networkType_);
    tlvInfo.setArea(area_);
    tlvInfo.setUuid(uuid_);
    tlvInfo.setGetSig(getSig_);
    tlvInfo.setSdkVersion(sdkVersion_);
}
