/*
 * Splits an `NSURL` into scheme, host, path without its leading "/", and a dictionary of query
 * pieces. The query is split on "&" and each piece at its first "="; no percent-decoding is done.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzUrlDecoder.h"

#include <string_view>

#include "platform/net/NSURL.h"

std::shared_ptr<ZodoruzUrlDecoder> ZodoruzUrlDecoder::decoderWithUrl(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url)
        return nullptr;
    auto decoder = std::make_shared<ZodoruzUrlDecoder>();
    decoder->scheme = url->scheme();
    decoder->host = url->host();
    const auto path = url->path();
    // "/req" gives "req". A path of just "/", or an empty path, leaves `path` absent.
    if (path.size() > 1)
        decoder->path = path.substr(1);
    const std::string_view query = url->query() ? std::string_view(*url->query()) : std::string_view();
    std::size_t start = 0;
    // For example, "a=1&b&a=2" gives {"a":"2"}: "b" has no "=" and is skipped, and the later "a"
    // wins. A trailing "&" yields one empty piece, then `start` passes the end and the loop stops.
    while (start <= query.size() && !query.empty()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const auto piece = query.substr(start, end - start);
        if (const auto equals = piece.find('='); equals != std::string_view::npos)
            decoder->queryItem_[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
        start = end + 1;
    }
    return decoder;
}
