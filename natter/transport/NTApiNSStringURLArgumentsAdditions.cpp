/*
 * Implements the URL-text operations. Escaping is handed to the platform's percent-escape creation
 * with lists of characters to leave or force. Unescaping first rewrites bytes ("+" to space, and
 * for the JSON form "\x" or "\X" to "%") and then hands the text to the platform's percent-escape
 * decoding.
 */
#include "natter/transport/NTApiNSStringURLArgumentsAdditions.h"

#include "platform/foundation/NSStringEscaping.h"

namespace NTApiNSStringURLArgumentsAdditions {

namespace {

// This runs before decoding, so an escaped "%2B" still decodes to "+" and not to a space.
std::string plusToSpace(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '+')
            c = ' ';
    return out;
}

} // namespace

std::optional<std::string> ntApi_stringByEscapingForURLArgument(std::string_view text)
{
    // The second list names characters to leave unescaped and the third names legal characters to
    // escape anyway.
    return platform::CFURLCreateStringByAddingPercentEscapes(text, "", "!*'();:@&=+$,/?%#[]");
}

std::optional<std::string> ntApi_stringByEscapingForURLArgumentOnly(std::string_view text)
{
    return platform::CFURLCreateStringByAddingPercentEscapes(text, ";/?:@=&$-_.+!*'(),%", "");
}

std::optional<std::string> ntApi_stringByUnescapingFromURLArgument(std::string_view text)
{
    return platform::NSString::stringByReplacingPercentEscapesUsingEncoding(plusToSpace(text));
}

std::optional<std::string> ntApi_stringByEncodeByJsonAndUrlEncode(std::string_view text)
{
    const std::string spaced = plusToSpace(text);
    std::string percent;
    percent.reserve(spaced.size());
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        // For example, "\X2F" becomes "%2F" and then decodes to "/". A backslash that is the last
        // character, or is followed by anything else, is copied unchanged.
        if (spaced[i] == '\\' && i + 1 < spaced.size() && (spaced[i + 1] == 'x' || spaced[i + 1] == 'X')) {
            percent.push_back('%');
            // Only the "x" is skipped. The two hexadecimal digits after it are copied by the
            // following iterations.
            ++i;
        } else {
            percent.push_back(spaced[i]);
        }
    }
    return platform::NSString::stringByReplacingPercentEscapesUsingEncoding(percent);
}

} // namespace NTApiNSStringURLArgumentsAdditions
