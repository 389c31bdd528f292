/*
 * Accepts or refuses a whole frame. walk decodes the header at offset 0, then repeatedly peeks at
 * the next type and stops unless the direction's predicate accepts it. An accepted type's TLV
 * comes from the factory, decodes and checks itself, moves the cursor past its bytes and is handed
 * to a visitor. getResponseInfo and getRequestInfo each supply a predicate and a visitor that
 * fills a fresh record, then lay the header's fields over it. atLoc_ is the walk's cursor and is
 * reset at the start of each walk.
 */
#include "login/codec/tlv/KPLoginTLVDecoder.h"

#include <algorithm>
#include <memory>

#include "login/codec/tlv/KPLoginTLVBase.h"
#include "login/codec/tlv/KPLoginTLVFactory.h"

KPLoginTLVDecoder::KPLoginTLVDecoder(std::span<const uint8_t> data)
    : buffer_(data)
{
}

bool KPLoginTLVDecoder::isAnswerType(int16_t type)
{
    switch (type) {
    case 0x03:
    case 0x0a:
    case 0x0e:
    case 0x0f:
    case 0x10:
    case 0x11:
    case 0x15:
    case 0x17:
    case 0x1b:
    case 0x1d:
    case 0x1e:
    case 0x21:
    case 0x22:
    case 0x26:
    case 0x32:
        return true;
    default:
        return false;
    }
}

// 0x0a, 0x10, 0x11 and 0x17 appear in both lists, so those types are accepted in either direction.
bool KPLoginTLVDecoder::isRequestType(int16_t type)
{
    switch (type) {
    case 0x02:
    case 0x04:
    case 0x08:
    case 0x0a:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1a:
    case 0x1c:
    case 0x20:
    case 0x24:
        return true;
    default:
        return false;
    }
}

template <typename Visit>
std::optional<KPLoginTLVHeader> KPLoginTLVDecoder::walk(bool (*accepts)(int16_t), Visit&& visit)
{
    atLoc_ = 0;
    std::unique_ptr<KPLoginTLVHeader> header = KPLoginTLVFactory::tlvHeader();
    if (header->decodeFromBuffer(buffer_, atLoc_) != KPLoginTLVDecodeResult::Read)
        return std::nullopt;
    atLoc_ += header->getHeaderLength();

    while (atLoc_ < buffer_.getLength()) {
        // When fewer than two bytes are left for a type, the frame is refused too.
        std::optional<int16_t> type = buffer_.popInt16AtLoc(atLoc_);
        if (!type || !accepts(*type))
            return std::nullopt;
        // A type that the factory does not build comes back null, and the frame is refused.
        std::unique_ptr<KPLoginTLVBase> tlv = KPLoginTLVFactory::tlvWithType(*type);
        if (!tlv || tlv->decodeFromBuffer(buffer_, atLoc_) != KPLoginTLVDecodeResult::Read)
            return std::nullopt;
        // A TLV that decoded has checked that its value lies inside the buffer, so this step
        // stays within the frame.
        atLoc_ += 4 + tlv->getTLVLength();
        visit(*tlv);
    }
    return *header;
}

std::optional<KPLoginResponseInfo> KPLoginTLVDecoder::getResponseInfo()
{
    KPLoginResponseInfo responseInfo;
    std::optional<KPLoginTLVHeader> header
        = walk(&isAnswerType, [&](const KPLoginTLVBase& tlv) { tlv.copyToResponseInfo(responseInfo); });
    if (!header)
        return std::nullopt;
    // Set after the walk, so the header's status and seq replace any value a TLV put in those
    // fields.
    responseInfo.setStatus(header->status());
    responseInfo.setSeq(header->seq());
    return responseInfo;
}

std::optional<KPLoginDecodedRequest> KPLoginTLVDecoder::getRequestInfo()
{
    KPLoginDecodedRequest request;
    std::optional<KPLoginTLVHeader> header = walk(&isRequestType, [&](const KPLoginTLVBase& tlv) {
        request.tlvTypes.push_back(tlv.type());
        tlv.copyToTLVInfo(request.tlvInfo);
    });
    if (!header)
        return std::nullopt;
    request.header = *header;
    KPLoginTLVInfo& tlvInfo = request.tlvInfo;
    tlvInfo.setUid(header->uid());
    tlvInfo.setPartion(header->partion());
    tlvInfo.setSeq(header->seq());
    tlvInfo.setClientIP(header->clientIP());
    // TLV 0x08 carries the application id as well; both come from the same request-state field.
    if (std::find(request.tlvTypes.begin(), request.tlvTypes.end(), int16_t { 0x08 }) == request.tlvTypes.end())
        tlvInfo.setAppID(header->appID());
    tlvInfo.setHeaderVersion(header->version());
    return request;
}
