#pragma once

// The phone's font for the page. The phone measures text with face 0 of a TrueType collection
// (see FontEngine.h); browsers take single fonts more reliably than collections, and reject this
// collection's table layout outright, so the page gets that face rebuilt as a font file of its
// own: the same tables, byte for byte, laid out afresh on four-byte boundaries.

#include <optional>
#include <string>

namespace sim {

// The face `index` of a TrueType collection as a standalone font; a file that is a single font
// already comes back as it is. Null when the bytes are not a well-formed font or collection.
std::optional<std::string> standaloneFont(const std::string& file, unsigned index = 0);

} // namespace sim
