/*
 * Compresses to gzip and decompresses gzip or zlib data with zlib, growing one output string in
 * fixed steps. Both hand zlib the whole input at once, loop until it reports the stream's end,
 * then trim the string to total_out; anything short of that end answers nothing.
 */
#include "QHMA/MAGzip.h"

#include <zlib.h>

namespace {

constexpr std::size_t kMAGzipDeflateStep = 16 * 1024;
constexpr int kMAGzipDeflateWindowBits = 31; // gzip header and trailer, 32 KB window
constexpr int kMAGzipInflateWindowBits = 47; // gzip or zlib header, detected
constexpr int kMAGzipMemoryLevel = 8;

} // namespace

std::optional<std::string> MAGzip::gzipDeflate(std::string_view data) const
{
    // Empty input never reaches zlib and comes back as an empty text rather than nothing.
    if (data.empty())
        return std::string();
    z_stream stream {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kMAGzipDeflateWindowBits, kMAGzipMemoryLevel,
            Z_DEFAULT_STRATEGY)
        != Z_OK)
        return std::nullopt;
    std::string out;
    int status = Z_OK;
    // Each pass grows the string by 16 KB once it is full: 40 KB of output takes buffers of 16, 32
    // and 48 KB before the trim.
    do {
        if (stream.total_out >= out.size())
            out.resize(out.size() + kMAGzipDeflateStep);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK && stream.avail_out == 0);
    const bool ended = status == Z_STREAM_END;
    out.resize(stream.total_out);
    // Runs on the failure path too, so zlib's state is freed either way.
    deflateEnd(&stream);
    if (!ended)
        return std::nullopt;
    return out;
}

std::optional<std::string> MAGzip::gzipInflate(std::string_view data) const
{
    if (data.empty())
        return std::string();
    // Starts at one and a half times the input and grows by half of it, at least one byte: 10
    // bytes in gives 15, then 20, 25.
    const std::size_t step = data.size() / 2 > 0 ? data.size() / 2 : 1;
    std::string out(data.size() + data.size() / 2, '\0');
    z_stream stream {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    if (inflateInit2(&stream, kMAGzipInflateWindowBits) != Z_OK)
        return std::nullopt;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out >= out.size())
            out.resize(out.size() + step);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = inflate(&stream, Z_SYNC_FLUSH);
        // A stream that ends early leaves zlib with nothing to read and room to spare: it answers
        // a buffer error there, which ends the loop as a failure instead of asking again.
    }
    const bool ended = status == Z_STREAM_END;
    out.resize(stream.total_out);
    if (inflateEnd(&stream) != Z_OK || !ended)
        return std::nullopt;
    return out;
}
