#include "platform/foundation/NSStringNumbers.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/Utf8.h"

namespace platform::NSString {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the first character that is not leading white space.
std::size_t skipWhitespace(std::string_view text)
{
    static const NSCharacterSet whitespace = NSCharacterSet::whitespaceCharacterSet();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        if (!decoded.valid || !whitespace.characterIsMember(decoded.codePoint))
            break;
        pos += decoded.byteCount;
    }
    return pos;
}

// Reads [sign] digits, saturating at [minimum, maximum].
long long readInteger(std::string_view text, long long minimum, long long maximum)
{
    std::size_t pos = skipWhitespace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate as a negative number so the minimum, whose magnitude exceeds the maximum's, fits.
    long long value = 0;
    const long long floor = negative ? minimum : -maximum;
    bool saturated = false;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        const int digit = text[pos] - '0';
        if (saturated)
            continue;
        if (value < (floor + digit) / 10) {
            saturated = true;
            value = floor;
            continue;
        }
        value = value * 10 - digit;
    }
    return negative ? value : -value;
}

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::int32_t intValue(std::string_view text)
{
    return static_cast<std::int32_t>(
        readInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

long integerValue(std::string_view text) { return static_cast<long>(intValue(text)); }

long long longLongValue(std::string_view text)
{
    return readInteger(text, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}

double doubleValue(std::string_view text)
{
    const std::size_t start = skipWhitespace(text);
    std::size_t pos = start;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t digits = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos)
        ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        for (; pos < text.size() && isDigit(text[pos]); ++pos)
            ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            for (pos = exponent; pos < text.size() && isDigit(text[pos]); ++pos) { }
        }
    }
    // The number has been checked to be plain decimal, so the C library's reader (in the "C"
    // locale, whatever the process's locale) sees only that form.
    const std::string number(text.substr(start, pos - start));
    const locale_t locale = cLocale();
    if (!locale)
        return std::strtod(number.c_str(), nullptr);
    return strtod_l(number.c_str(), nullptr, locale);
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

bool boolValue(std::string_view text)
{
    std::size_t pos = skipWhitespace(text);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    while (pos < text.size() && text[pos] == '0')
        ++pos;
    if (pos >= text.size())
        return false;
    const char c = text[pos];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace platform::NSString
