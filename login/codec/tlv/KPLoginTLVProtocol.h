#pragma once

// What every piece of a login frame does: the 31-byte header and each TLV append themselves to a
// byte buffer and read themselves back from one at a given position.

#include <cstdint>

#include "login/codec/Forward.h"

// The result of reading one piece of a frame. Read and NothingToRead are the protocol's 0 and 1;
// Malformed says the bytes at the position do not hold the piece (fields that run past the end,
// inner counts that disagree with the length field), and the frame is then refused as a whole.
enum class KPLoginTLVDecodeResult : int32_t {
    Read = 0,
    NothingToRead = 1,
    Malformed = 2,
};

class KPLoginTLVProtocol {
public:
    virtual ~KPLoginTLVProtocol() = default;

    // Appends the piece's bytes; always answers 0.
    virtual int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const = 0;
    virtual KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) = 0;
};
