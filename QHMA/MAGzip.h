#pragma once

// gzip for the analytics library's upload bodies, over zlib. Compressing writes a gzip stream;
// decompressing reads a gzip or a zlib stream, whichever header it finds. The output grows in
// fixed steps (16 KB when compressing, half the input when decompressing) rather than doubling.
// Bytes are carried in std::string; empty input comes back empty, and any failure (a stream that
// is damaged or ends early) answers nothing.

#include <optional>
#include <string>
#include <string_view>

// Holds nothing; one may be made wherever it is needed (`MAGzip().gzipDeflate(body)`).
class MAGzip {
public:
    std::optional<std::string> gzipDeflate(std::string_view data) const;
    std::optional<std::string> gzipInflate(std::string_view data) const;
};
