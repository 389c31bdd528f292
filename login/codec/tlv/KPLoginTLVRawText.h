#pragma once

// The shared coding of the TLVs whose whole value is one text: the length field is the text's
// UTF-8 byte count and the value is those bytes. Ten types use it (0x10, 0x17, 0x18, 0x19, 0x1a,
// 0x1c, 0x1e, 0x24, 0x26, 0x32); each subclass names its text and maps it to the request state
// and the reply record.
//
// A decoded value that is not valid UTF-8 leaves the text absent, while the walk over the frame
// still steps by the length field that was read.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLVRawText : public KPLoginTLVBase {
public:
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override { return valueLength_; }

protected:
    explicit KPLoginTLVRawText(int16_t type);

    const std::optional<std::string>& text() const { return text_; }
    // Keeps the text and takes its byte count as the length field.
    void setText(std::optional<std::string> text);

private:
    std::optional<std::string> text_;
    uint16_t valueLength_ = 0;
};
