/*
 * Address text helpers: re-escaping a text that may already be escaped, reading a query into a
 * dictionary of texts, and trimming blanks.
 */
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"

#include "platform/foundation/NSStringEscaping.h"
#include "src/ZodoruzOpenApi_IOS/Common/OAURLEncodingAdditions.h"

namespace URLExtend {

std::string stringByEncodeUrl(std::string_view text)
{
    auto unescaped = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(text);
    // If the escapes cannot be undone, the text is escaped as given.
    return OAURLEncodingAdditions::URLEncodedString(unescaped ? *unescaped : text);
}

nlohmann::json dictionaryByParseUrlFromSeparator(std::string_view text, std::string_view separator)
{
    auto result = nlohmann::json::object();
    auto start = text.find(separator);
    // find matches an empty separator at 0, so this test refuses one and the result stays empty.
    if (start == std::string_view::npos || separator.empty())
        return result;
    std::string_view rest = text.substr(start + separator.size());
    while (true) {
        auto end = rest.find('&');
        std::string_view piece = rest.substr(0, end);
        auto equals = piece.find('=');
        // For "a?x=1&y=2&z=1=2&=3" after "?", x and y are kept, and z (two "=") and the empty key
        // are skipped.
        if (equals != std::string_view::npos && equals > 0 && piece.find('=', equals + 1) == std::string_view::npos) {
            auto key = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(piece.substr(0, equals));
            auto value = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(piece.substr(equals + 1));
            if (key && value)
                result[*key] = *value;
        }
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return result;
}

std::string trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace URLExtend
