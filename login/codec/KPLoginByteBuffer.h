#pragma once

// A growable run of bytes with big-endian writers that append at the end and positional readers
// that read at an absolute offset and never consume (there is no read cursor). Every frame of the
// login protocol, in both directions, is built or read through one of these.
//
// Readers check their range: a read that would reach past the end yields nothing, so a decoder
// walking a hostile answer only ever sees the bytes it was given. Positions and counts are
// unsigned 32-bit values and range checks are made in 64 bits, so no position can wrap.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "login/codec/Forward.h"

class KPLoginByteBuffer {
public:
    KPLoginByteBuffer() = default;
    explicit KPLoginByteBuffer(std::span<const uint8_t> data);

    // The byte array itself (the data property).
    const KPLoginBytes& getBuffer() const { return data_; }
    uint32_t getLength() const;

    void pushByte(uint8_t value);
    void pushInt16(int16_t value);
    void pushInt32(int32_t value);
    void pushInt64(int64_t value);
    // The UTF-8 bytes without count or terminator; an empty (or absent) text appends nothing.
    void pushString(std::string_view text);
    void pushData(std::span<const uint8_t> bytes);

    std::optional<uint8_t> popByteAtLoc(uint32_t loc) const;
    std::optional<int16_t> popInt16AtLoc(uint32_t loc) const;
    std::optional<int32_t> popInt32AtLoc(uint32_t loc) const;
    std::optional<int64_t> popInt64(uint32_t loc) const;
    // Absent when the range does not lie inside the buffer or its bytes are not valid UTF-8.
    std::optional<std::string> popStringAtLocLength(uint32_t loc, uint32_t length) const;
    std::optional<std::string> popStringAtLoc(uint32_t loc) const;
    // Absent when the range does not lie inside the buffer.
    std::optional<KPLoginBytes> popDataAtLocLength(uint32_t loc, uint32_t length) const;
    std::optional<KPLoginBytes> popDataAtLoc(uint32_t loc) const;

    // Overwrite in place, big-endian; the length is unchanged. A range that does not lie inside
    // the buffer is left alone, since patching only ever targets bytes already written.
    void replaceWithInt16(int16_t value, uint32_t atLoc);
    void replaceWithInt32(int32_t value, uint32_t atLoc);

    // True when length bytes starting at loc lie inside the buffer.
    bool containsRange(uint32_t loc, uint32_t length) const;

    const KPLoginBytes& data() const { return data_; }
    KPLoginBytes& data() { return data_; }
    void setData(KPLoginBytes data) { data_ = std::move(data); }

private:
    uint64_t readBigEndian(uint32_t loc, uint32_t width) const;
    void writeBigEndian(uint64_t value, uint32_t width);
    void overwriteBigEndian(uint64_t value, uint32_t loc, uint32_t width);

    KPLoginBytes data_;
};
