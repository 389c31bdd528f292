#pragma once

// A look at property-list bytes before libplist parses them. libplist recurses once per level of
// nesting and expands every shared reference of the binary form anew, so bytes from another
// application could exhaust the stack (a deep nest) or the memory (references that double at
// every level). This scan walks the structure without recursion and answers whether the list
// stays within the limits; bytes it cannot follow are refused as well, since libplist would refuse
// them too.

#include <cstddef>
#include <string_view>

namespace platform::detail {

struct PropertyListLimits {
    std::size_t maximumDepth = 512;
    std::size_t maximumNodes = 1u << 20; // after expanding shared references
};

bool binaryPropertyListIsWithinLimits(std::string_view bytes, const PropertyListLimits& limits);
// Follows the nesting of array and dict elements; any doubt counts as deeper, and a closing tag
// that does not match the innermost open element is refused.
bool xmlPropertyListIsWithinLimits(std::string_view bytes, const PropertyListLimits& limits);

} // namespace platform::detail
