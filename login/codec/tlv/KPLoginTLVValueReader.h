#pragma once

// A cursor over the value of one TLV inside a frame. Every read is checked against the end of the
// TLV's value (which the caller has already checked against the end of the frame); the first read
// that does not fit marks the reader failed, and every later read then yields zero or absent. A
// decoder reads its whole layout and then asks isComplete(): the value was read exactly when no
// read failed and the cursor stands at the value's end, so inner counts that disagree with the
// TLV's length field are caught in one place.

#include <cstdint>
#include <optional>
#include <string>

#include "login/codec/Forward.h"

class KPLoginTLVValueReader {
public:
    KPLoginTLVValueReader(const KPLoginByteBuffer& buffer, uint32_t begin, uint32_t length);

    uint8_t readByte();
    uint16_t readUInt16();
    uint32_t readUInt32();
    // count bytes of UTF-8; absent when they are not valid UTF-8 (the cursor still moves past
    // them) or when they do not fit (the reader fails).
    std::optional<std::string> readText(uint32_t count);
    std::optional<KPLoginBytes> readBytes(uint32_t count);

    bool hasFailed() const { return failed_; }
    bool isComplete() const { return !failed_ && position_ == end_; }

private:
    bool take(uint32_t count, uint32_t& at);

    const KPLoginByteBuffer& buffer_;
    uint32_t position_ = 0;
    uint32_t end_ = 0;
    bool failed_ = false;
};
