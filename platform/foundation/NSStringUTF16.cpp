#include "platform/foundation/NSStringUTF16.h"

#include "platform/foundation/Utf8.h"

namespace platform::NSString {

namespace {

bool rangeInside(NSRange range, std::size_t size)
{
    if (range.location > size)
        return false;
    return range.length <= size - range.location;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::u16string utf16(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        pos += decoded.byteCount;
        char32_t cp = decoded.codePoint;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return units;
}

std::string stringWithCharacters(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            const char32_t cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            detail::appendUtf8(out, cp);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            detail::appendUtf8(out, detail::replacementCharacter);
        } else {
            detail::appendUtf8(out, unit);
        }
    }
    return out;
}

std::string stringWithUTF8BytesLossy(std::string_view bytes) { return detail::repairedUtf8(bytes); }

unsigned long length(std::string_view text)
{
    unsigned long count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        pos += decoded.byteCount;
        count += decoded.codePoint >= 0x10000 ? 2 : 1;
    }
    return count;
}

std::optional<char16_t> characterAtIndex(std::string_view text, unsigned long index)
{
    const std::u16string units = utf16(text);
    if (index >= units.size())
        return std::nullopt;
    return units[index];
}

std::optional<std::string> substringToIndex(std::string_view text, unsigned long index)
{
    const std::u16string units = utf16(text);
    if (index > units.size())
        return std::nullopt;
    return stringWithCharacters(std::u16string_view(units).substr(0, index));
}

std::optional<std::string> substringFromIndex(std::string_view text, unsigned long index)
{
    const std::u16string units = utf16(text);
    if (index > units.size())
        return std::nullopt;
    return stringWithCharacters(std::u16string_view(units).substr(index));
}

std::optional<std::string> substringWithRange(std::string_view text, NSRange range)
{
    const std::u16string units = utf16(text);
    if (!rangeInside(range, units.size()))
        return std::nullopt;
    return stringWithCharacters(std::u16string_view(units).substr(range.location, range.length));
}

std::optional<std::string> stringByReplacingCharactersInRange(std::string_view text, NSRange range,
    std::string_view replacement)
{
    std::u16string units = utf16(text);
    if (!rangeInside(range, units.size()))
        return std::nullopt;
    units.replace(range.location, range.length, utf16(replacement));
    return stringWithCharacters(units);
}

NSRange rangeOfString(std::string_view text, std::string_view search)
{
    if (search.empty())
        return { NSNotFound, 0 };
    const std::u16string units = utf16(text);
    const std::u16string needle = utf16(search);
    const std::size_t at = units.find(needle);
    if (at == std::u16string::npos)
        return { NSNotFound, 0 };
    return { at, needle.size() };
}

} // namespace platform::NSString
