#include "platform/uikit/CodePoints.h"

#include "platform/foundation/Utf8.h"

namespace platform::detail {

std::u32string codePointsOfUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedCodePoint decoded = decodeUtf8At(text, pos);
        out.push_back(decoded.valid ? decoded.codePoint : replacementCharacter);
        pos += decoded.byteCount > 0 ? decoded.byteCount : 1;
    }
    return out;
}

std::string utf8OfCodePoints(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints)
        appendUtf8(out, cp);
    return out;
}

std::size_t utf16LengthOfCodePoints(std::u32string_view codePoints)
{
    std::size_t length = 0;
    for (char32_t cp : codePoints)
        length += cp >= 0x10000 ? 2 : 1;
    return length;
}

std::size_t codePointIndexAtUtf16Offset(std::u32string_view codePoints, std::size_t utf16Offset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (units >= utf16Offset)
            return i;
        units += codePoints[i] >= 0x10000 ? 2 : 1;
    }
    return codePoints.size();
}

} // namespace platform::detail
