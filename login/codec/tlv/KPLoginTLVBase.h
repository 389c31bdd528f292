#pragma once

// The base of the 28 TLV classes (KPLoginTLV0x2 ... KPLoginTLV0x32). A TLV on the wire is a
// 16-bit type, a 16-bit length field (the value's byte count) and the value.
//
// A TLV object serves up to four directions. The library's own client writes requests
// (fillTLVWithTLVInfo, then encodeWithBuffer) and reads answers (decodeFromBuffer, then
// copyToResponseInfo). The account service's side uses the mirror pair: it reads requests
// (decodeFromBuffer, then copyToTLVInfo) and writes answers (fillTLVWithResponseInfo, then
// encodeWithBuffer). Each class overrides the operations of the directions its type travels in;
// the rest keep the empty defaults here.
//
// Decoding never reads past the bytes it was given: a TLV whose fields run past the end of the
// frame, or whose inner counts do not add up to its length field, answers Malformed.

#include <cstdint>
#include <optional>
#include <string>

#include "login/codec/Forward.h"
#include "login/codec/tlv/KPLoginTLVProtocol.h"

class KPLoginTLVBase : public KPLoginTLVProtocol {
public:
    explicit KPLoginTLVBase(int16_t type);

    // Copies the fields that the TLV carries from the request state, with their byte counts.
    virtual void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo);
    // Appends the type (2 bytes) and nothing else; subclasses append their length and value.
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    // Reads nothing: NothingToRead when atLoc is at or beyond the end of the buffer, else Read.
    // Subclasses read the type at atLoc, the length field at atLoc + 2 and the value from atLoc + 4.
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    // The value's byte count: what the object holds, or what it decoded.
    virtual uint32_t getTLVLength() const;
    // "0x" and the type in lower-case hexadecimal without leading zeros; a diagnostic form.
    std::string getTLVTypeString() const;

    // Copies the decoded fields into the reply record (the client reading an answer).
    virtual void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const;
    // Copies the decoded fields into a request state (the service reading a request).
    virtual void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const;
    // Copies the fields that the TLV carries from a reply record (the service writing an answer).
    virtual void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo);

    int16_t type() const { return type_; }
    void setType(int16_t type) { type_ = type; }

protected:
    // Appends the type and the 16-bit length field.
    void pushTypeAndLength(KPLoginByteBuffer& buffer, uint32_t length) const;
    // Reads the type and length fields at atLoc into the object and into length, and checks that
    // the value lies inside the buffer. A length field is read as an unsigned 16-bit count.
    KPLoginTLVDecodeResult openValue(const KPLoginByteBuffer& buffer, uint32_t atLoc, uint16_t& length);

    // The count that a 16-bit length field states for a text or byte run; a run longer than a
    // length field can state is cut to 65,535 bytes when written, so the frame stays consistent.
    static uint16_t byteCount(const std::optional<std::string>& text);
    static uint16_t byteCount(const std::optional<KPLoginBytes>& bytes);
    // Appends a u16 count and the first count bytes of the text (an absent text: 0, nothing).
    static void pushCountedText(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<std::string>& text);
    // Appends the first count bytes of the text or byte run, without a count field.
    static void pushTextBytes(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<std::string>& text);
    static void pushBytes(KPLoginByteBuffer& buffer, uint16_t count, const std::optional<KPLoginBytes>& bytes);

    static constexpr uint32_t kTypeAndLengthSize = 4;

private:
    int16_t type_ = 0;
};
