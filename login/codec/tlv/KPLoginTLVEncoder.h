#pragma once

// Writes one request frame from the facade's request state: the 31-byte header, then the TLVs
// that the command pushes, each filled from the request state's current values at the moment it
// is pushed. Writing a frame:
//
//   KPLoginTLVEncoder encoder(tlvInfo);
//   encoder.pushHeader();                 // len, mainCmd and subCmd written as 0
//   encoder.pushTLV(0x04); ...            // the command's push order (KPLoginTLVPushOrder)
//   encoder.patchHeader(mainCmd, subCmd); // total length and the command pair
//   frame = encoder.getData();
//
// The encoder lives on one worker for one frame. It reads the request state, which is shared with
// the facade and other requests; the caller serialises that access (or hands the encoder a copy).
// Encoding cannot fail: an absent text or byte run is written as a zero count without bytes.

#include <cstdint>
#include <memory>

#include "login/codec/Forward.h"
#include "login/codec/KPLoginByteBuffer.h"

class KPLoginTLVEncoder {
public:
    explicit KPLoginTLVEncoder(std::shared_ptr<KPLoginTLVInfo> tlvInfo);

    void pushHeader();
    // Appends the TLV of that type, filled from the request state; a type without a class
    // appends nothing.
    void pushTLV(int16_t type);
    // Writes the frame's total length into bytes 0-1 (as a 16-bit value; a frame of the library
    // stays far below 65,535 bytes) and the command pair into bytes 22-25.
    void patchHeader(int16_t mainCmd, int16_t subCmd);

    const KPLoginBytes& getData() const { return buffer_.getBuffer(); }
    uint32_t getLength() const { return buffer_.getLength(); }

    const std::shared_ptr<KPLoginTLVInfo>& tlvInfo() const { return tlvInfo_; }
    void setTlvInfo(std::shared_ptr<KPLoginTLVInfo> tlvInfo) { tlvInfo_ = std::move(tlvInfo); }
    KPLoginByteBuffer& buffer() { return buffer_; }
    const KPLoginByteBuffer& buffer() const { return buffer_; }
    void setBuffer(KPLoginByteBuffer buffer) { buffer_ = std::move(buffer); }

    // The patch that both sides' encoders apply once a frame's TLVs are written.
    static void patchFrameHeader(KPLoginByteBuffer& buffer, int16_t mainCmd, int16_t subCmd);

private:
    const KPLoginTLVInfo& source() const;

    std::shared_ptr<KPLoginTLVInfo> tlvInfo_;
    KPLoginByteBuffer buffer_;
};
