#include "platform/foundation/NSStringEscaping.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isLegalURLCharacter(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c < 0x80 && std::string_view("!$&'()*+,-./:;=?@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

void appendEscapedBytes(std::string& out, std::string_view bytes)
{
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out.push_back('%');
        out.push_back(hexDigits[value >> 4]);
        out.push_back(hexDigits[value & 0x0F]);
    }
}

// Walks the code points of a valid UTF-8 text, escaping those for which `escape` holds.
template <class Predicate>
std::optional<std::string> escapeWhere(std::string_view text, Predicate escape)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        if (!decoded.valid)
            return std::nullopt;
        const std::string_view bytes = text.substr(pos, decoded.byteCount);
        if (escape(decoded.codePoint))
            appendEscapedBytes(out, bytes);
        else
            out.append(bytes);
        pos += decoded.byteCount;
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(std::string_view text,
    std::string_view charactersToLeaveUnescaped, std::string_view legalURLCharactersToBeEscaped)
{
    const NSCharacterSet leave = NSCharacterSet::characterSetWithCharactersInString(charactersToLeaveUnescaped);
    const NSCharacterSet alsoEscape = NSCharacterSet::characterSetWithCharactersInString(legalURLCharactersToBeEscaped);
    return escapeWhere(text, [&](char32_t c) {
        if (leave.characterIsMember(c))
            return false;
        return !isLegalURLCharacter(c) || alsoEscape.characterIsMember(c);
    });
}

namespace NSString {

std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view text)
{
    return escapeWhere(text, [](char32_t c) { return !isLegalURLCharacter(c); });
}

std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text,
    const NSCharacterSet& allowedCharacters)
{
    return escapeWhere(text, [&](char32_t c) { return !allowedCharacters.characterIsMember(c); });
}

std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '%') {
            out.push_back(text[pos]);
            continue;
        }
        if (pos + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[pos + 1]);
        const int low = hexValue(text[pos + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        pos += 2;
    }
    if (!detail::isValidUtf8(out))
        return std::nullopt;
    return out;
}

std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text)
{
    return stringByReplacingPercentEscapesUsingEncoding(text);
}

} // namespace NSString

} // namespace platform
