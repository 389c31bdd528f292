#pragma once

// Percent-escaping of texts for URLs, in UTF-8, with upper-case hexadecimal digits.
//
// `stringByAddingPercentEscapesUsingEncoding` is the platform's legacy rule: it escapes every
// byte that may not stand in a URL at all and leaves the characters that may, whatever their role:
// ASCII letters and digits and  ! $ & ' ( ) * + , - . / : ; = ? @ _ ~  stay as they are. Space,
// " # % < > [ \ ] ^ ` { | }, control characters and every non-ASCII character are escaped. So
// "a b&c=d/e" becomes "a%20b&c=d/e", "100%" becomes "100%25" and "中" becomes "%E4%B8%AD".
// `CFURLCreateStringByAddingPercentEscapes` is the same rule with two adjustments: characters to
// leave unescaped (taken out of the escaped ones) and legal characters to escape as well.
//
// `stringByAddingPercentEncodingWithAllowedCharacters` escapes every character outside the given
// set (for example `NSCharacterSet::URLQueryAllowedCharacterSet()`).
//
// All of them answer nothing for a text that is not valid UTF-8, which the platform cannot hold.
// Unescaping answers nothing when a "%" is not followed by two hexadecimal digits or when the
// unescaped bytes are not valid UTF-8; "+" stays "+".

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class NSCharacterSet;
}

namespace platform::NSString {

std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view text);
std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text,
    const NSCharacterSet& allowedCharacters);
std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text);
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text);

} // namespace platform::NSString

namespace platform {

std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(std::string_view text,
    std::string_view charactersToLeaveUnescaped, std::string_view legalURLCharactersToBeEscaped);

} // namespace platform
