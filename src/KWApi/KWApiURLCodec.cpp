/*
 * Turns a scheme, host, path and query pairs into an escaped URL, and splits a URL back into those
 * parts with its query as a key-to-value map.
 */
#include "src/KWApi/KWApiURLCodec.h"

#include <cctype>
#include <cstring>

namespace {

// Keeps ASCII letters, digits and the listed punctuation; the zero check is needed because
// `strchr` finds the terminating NUL for a zero byte.
bool staysInURL(unsigned char c)
{
    return std::isalnum(c) || (c < 0x80 && std::strchr("!$&'()*+,-./:;=?@_~", c) && c != 0);
}

// Every other byte becomes an uppercase %XX. A '%' followed by two hex digits is kept as is, so an
// escape already in the text is not escaped twice. "a b%41%" becomes "a%20b%41%25".
std::string escapeForURL(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (staysInURL(c)) {
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += '%';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::shared_ptr<platform::NSURL> KWApiURLEncoder::urlWithScheme(const std::optional<std::string>& scheme,
    const std::optional<std::string>& host, const std::optional<std::string>& path, const KWQueryItems& queryItem)
{
    if (!scheme)
        return nullptr;
    std::string text = *scheme + "://" + host.value_or("") + path.value_or("");
    if (!queryItem.empty()) {
        text += "?";
        for (const auto& [key, value] : queryItem)
            text += key + "=" + value + "&";
        // Removes the '&' left after the last pair.
        text.pop_back();
    }
    return platform::NSURL::URLWithString(escapeForURL(text));
}

std::shared_ptr<KWApiURLDecoder> KWApiURLDecoder::decoderWithUrl(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url)
        return nullptr;
    std::shared_ptr<KWApiURLDecoder> decoder(new KWApiURLDecoder());
    decoder->scheme_ = url->scheme();
    decoder->host_ = url->host();
    decoder->path_ = url->path();
    if (const auto& query = url->query()) {
        std::string_view rest(*query);
        // Pieces without '=' are skipped, "a=" stores an empty value, a trailing '&' ends the
        // loop, and a repeated key keeps its last value; nothing is percent-decoded here.
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view piece = rest.substr(0, amp);
            const auto equals = piece.find('=');
            if (equals != std::string_view::npos)
                decoder->queryItem_[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
            if (amp == std::string_view::npos)
                break;
            rest.remove_prefix(amp + 1);
        }
    }
    return decoder;
}

std::optional<std::string> KWApiURLDecoder::value(const std::string& key) const
{
    const auto found = queryItem_.find(key);
    // An absent key gives no value, which differs from a key present with an empty value.
    if (found == queryItem_.end())
        return std::nullopt;
    return found->second;
}
