#pragma once

// A colour from a packed 32-bit value (the category UIColor(colorEX)): alpha in bits 24-31, red
// 16-23, green 8-15, blue 0-7, each over 255. A value whose top byte is 0 is fully transparent.

#include <cstdint>

#include "platform/uikit/UIColor.h"

namespace UIColorColorEX {

platform::UIColor colorWithInt(std::uint32_t value);

} // namespace UIColorColorEX
