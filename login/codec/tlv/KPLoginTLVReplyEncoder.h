#pragma once

// The account service's side of the protocol: writes one answer frame from a reply record, the
// mirror of KPLoginTLVEncoder. The header carries the record's status and sequence number (the
// request's, echoed); each pushed TLV is filled from the record's fields.
//
//   KPLoginTLVReplyEncoder encoder(responseInfo);
//   encoder.pushHeader();
//   encoder.pushTLV(0x0a); encoder.pushTLV(0x0e); encoder.pushTLV(0x10);
//   encoder.patchHeader(mainCmd, subCmd);
//   answer = encoder.getData();   // then enciphered under the request's key

#include <cstdint>

#include "login/codec/Forward.h"
#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginResponseInfo.h"

class KPLoginTLVReplyEncoder {
public:
    explicit KPLoginTLVReplyEncoder(KPLoginResponseInfo responseInfo);

    void pushHeader();
    // Appends the TLV of that type, filled from the reply record; a type without a class
    // appends nothing.
    void pushTLV(int16_t type);
    void patchHeader(int16_t mainCmd, int16_t subCmd);

    const KPLoginBytes& getData() const { return buffer_.getBuffer(); }
    uint32_t getLength() const { return buffer_.getLength(); }

    const KPLoginResponseInfo& responseInfo() const { return responseInfo_; }
    KPLoginByteBuffer& buffer() { return buffer_; }

private:
    KPLoginResponseInfo responseInfo_;
    KPLoginByteBuffer buffer_;
};
