#pragma once

// Reads one frame: the 31-byte header, then a walk over the TLVs up to the last byte. The client
// reads answers into a reply record (getResponseInfo); the account service's side reads requests
// into a request state (getRequestInfo). Each direction accepts only the types that may travel in
// it: answers 0x03, 0x0a, 0x0e, 0x0f, 0x10, 0x11, 0x15, 0x17, 0x1b, 0x1d, 0x1e, 0x21, 0x22, 0x26,
// 0x32; requests 0x02, 0x04, 0x08, 0x0a, 0x10, 0x11, 0x12, 0x13, 0x14, 0x17, 0x18, 0x19, 0x1a,
// 0x1c, 0x20, 0x24.
//
// A frame is taken whole or not at all. It yields nothing when it is shorter than the header,
// when it holds a type that its direction does not accept (types with the top bit set read as
// negative and are never accepted), when a type or length field is cut off by the end, when a
// value runs past the end, or when a TLV's inner counts disagree with its length field. Length
// fields are read as unsigned 16-bit counts, and nothing is ever read beyond the frame's bytes.
// The header's own len field is not consulted: the walk follows the bytes it was given.
//
// A field that a later TLV of the frame fills again keeps the later value. The decoder lives for
// one frame on one thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "login/codec/Forward.h"
#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"

// What the service reads from a request frame.
struct KPLoginDecodedRequest {
    KPLoginTLVHeader header;
    // The TLV types in the order the frame carries them.
    std::vector<int16_t> tlvTypes;
    // The header's fields and those of every TLV, in a request state that started empty.
    KPLoginTLVInfo tlvInfo;
};

class KPLoginTLVDecoder {
public:
    explicit KPLoginTLVDecoder(std::span<const uint8_t> data);

    // The reply record of an answer; only the header's status and seq are taken from the header.
    std::optional<KPLoginResponseInfo> getResponseInfo();
    std::optional<KPLoginDecodedRequest> getRequestInfo();

    static bool isAnswerType(int16_t type);
    static bool isRequestType(int16_t type);

    const KPLoginByteBuffer& buffer() const { return buffer_; }
    void setBuffer(KPLoginByteBuffer buffer) { buffer_ = std::move(buffer); }
    uint32_t atLoc() const { return atLoc_; }
    void setAtLoc(uint32_t atLoc) { atLoc_ = atLoc; }

private:
    // Walks the frame from the start, handing each accepted and well-formed TLV to visit in
    // order. Answers the header, or nothing when the frame is refused.
    template <typename Visit>
    std::optional<KPLoginTLVHeader> walk(bool (*accepts)(int16_t), Visit&& visit);

    KPLoginByteBuffer buffer_;
    uint32_t atLoc_ = 0;
};
