/*
 * Each component is shifted down, masked to a byte and divided by 255: 0x80FF0000 gives red 1 and
 * alpha about 0.5.
 */
#include "Common/categories/UIColorColorEX.h"

namespace UIColorColorEX {

platform::UIColor colorWithInt(std::uint32_t value)
{
    const auto component = [value](int shift) { return static_cast<double>(value >> shift & 0xFF) / 255.0; };
    return platform::UIColor::colorWithRed(component(16), component(8), component(0), component(24));
}

} // namespace UIColorColorEX
