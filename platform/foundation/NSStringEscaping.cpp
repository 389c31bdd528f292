#include "platform/foundation/NSStringEscaping.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/Utf8.h"

#include "base/Hex.h"

namespace platform {

namespace {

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
        base::appendHexByte(out, value, base::HexCase::Upper);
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

// Whether the UTF-8 list `characters` names `c`, as a character set made from it would answer.
// The lists are a few characters long and every form field's key and value is escaped with them,
// so they are read where they lie rather than made into a set each time.
bool listsCharacter(std::string_view characters, char32_t c)
{
    // An ASCII byte in UTF-8 is always that character, never part of another.
    if (c < 0x80)
        return characters.find(static_cast<char>(c)) != std::string_view::npos;
    for (std::size_t pos = 0; pos < characters.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(characters, pos);
        if (decoded.codePoint == c)
            return true;
        pos += decoded.byteCount;
    }
    return false;
}

} // namespace

std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(std::string_view text,
    std::string_view charactersToLeaveUnescaped, std::string_view legalURLCharactersToBeEscaped)
{
    return escapeWhere(text, [&](char32_t c) {
        if (listsCharacter(charactersToLeaveUnescaped, c))
            return false;
        return !isLegalURLCharacter(c) || listsCharacter(legalURLCharactersToBeEscaped, c);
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
        const int high = base::hexDigitValue(text[pos + 1]);
        const int low = base::hexDigitValue(text[pos + 2]);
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
