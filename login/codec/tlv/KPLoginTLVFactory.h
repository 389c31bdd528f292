#pragma once

// Makes the header and the TLV object of a type. The 28 types with a class are 0x02, 0x03, 0x04,
// 0x08, 0x0a, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b,
// 0x1c, 0x1d, 0x1e, 0x20, 0x21, 0x22, 0x24, 0x26 and 0x32; every other type yields nothing.
// Which of them a frame may carry is the decoder's business, not the factory's.

#include <cstdint>
#include <memory>

#include "login/codec/Forward.h"

class KPLoginTLVFactory {
public:
    KPLoginTLVFactory() = delete;

    static std::unique_ptr<KPLoginTLVHeader> tlvHeader();
    static std::unique_ptr<KPLoginTLVBase> tlvWithType(int16_t type);
};
