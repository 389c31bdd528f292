/*
 * Percent-encodes and decodes single query values: encoding first makes the text valid UTF-8, and
 * decoding turns "+" into spaces before unescaping.
 */
#include "src/ZodoruzOpenApi_IOS/Common/OAURLEncodingAdditions.h"

#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/Utf8.h"

namespace OAURLEncodingAdditions {

std::string URLEncodedString(std::string_view text)
{
    const std::string valid
        = platform::detail::isValidUtf8(text) ? std::string(text) : platform::detail::repairedUtf8(text);
    return platform::CFURLCreateStringByAddingPercentEscapes(valid, "", "!*'();:@&=+$,/?%#[]").value_or(std::string());
}

std::string URLDecodedString(std::string_view text)
{
    // Pluses become spaces before unescaping, so an escaped plus survives: "a%2Bb+c" becomes "a+b
    // c".
    std::string spaced(text);
    for (auto& c : spaced) {
        if (c == '+')
            c = ' ';
    }
    return platform::NSString::stringByReplacingPercentEscapesUsingEncoding(spaced).value_or(std::string(text));
}

} // namespace OAURLEncodingAdditions
