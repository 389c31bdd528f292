#pragma once

// The comparison side's gzip for the upload benchmarks: one deflate call with zlib's defaults and a
// gzip wrapper, the least work a client could do to compress a body the way the libraries send it.

#include <zlib.h>

#include <string>

namespace fieldlark::bench {

inline std::string bareGzip(const std::string& bytes)
{
    z_stream stream {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves out the gzip header and trailer.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace fieldlark::bench
