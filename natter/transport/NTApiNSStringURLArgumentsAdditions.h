#pragma once

// The Natter library's URL-text operations on texts (the category
// NSString(NTApiNSStringURLArgumentsAdditions)), in UTF-8. Each answers nothing for a text that is
// not valid UTF-8, and the unescaping ones for a "%" not followed by two hexadecimal digits or for
// escapes that do not decode as UTF-8.
//
//   ntApi_stringByEscapingForURLArgument("a b&c")        "a%20b%26c"
//   ntApi_stringByEscapingForURLArgumentOnly("a b&c%")   "a%20b&c%"
//   ntApi_stringByUnescapingFromURLArgument("a+b%26")    "a b&"
//   ntApi_stringByEncodeByJsonAndUrlEncode("\\x41+%42")  "A B"

#include <optional>
#include <string>
#include <string_view>

namespace NTApiNSStringURLArgumentsAdditions {

// Escapes what may not stand in a URL and also each of  ! * ' ( ) ; : @ & = + $ , / ? % # [ ]:
// the form of a value inside a query.
std::optional<std::string> ntApi_stringByEscapingForURLArgument(std::string_view text);
// Escapes what may not stand in a URL and leaves each of  ; / ? : @ = & $ - _ . + ! * ' ( ) , %
// as it is.
std::optional<std::string> ntApi_stringByEscapingForURLArgumentOnly(std::string_view text);
// "+" becomes a space, then the escapes are decoded.
std::optional<std::string> ntApi_stringByUnescapingFromURLArgument(std::string_view text);
// "+" becomes a space and "\x" or "\X" becomes "%", then the escapes are decoded: JSON writers'
// "\x41" escapes read as the character they name.
std::optional<std::string> ntApi_stringByEncodeByJsonAndUrlEncode(std::string_view text);

} // namespace NTApiNSStringURLArgumentsAdditions
