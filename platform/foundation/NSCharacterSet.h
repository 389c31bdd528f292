#pragma once

// Sets of Unicode code points, as the text operations (trimming, percent-encoding) take them. A
// set is an immutable value; the "mutable" operations return a new set.
//
// Supported: the white-space and newline sets (Unicode space separators plus tab; line and
// paragraph separators), the URL component sets of RFC 3986 (ASCII only, as the platform's), and
// sets made from the characters of a text.

#include <functional>
#include <memory>
#include <string_view>

namespace platform {

class NSCharacterSet {
public:
    static NSCharacterSet whitespaceCharacterSet();
    static NSCharacterSet newlineCharacterSet();
    static NSCharacterSet whitespaceAndNewlineCharacterSet();
    static NSCharacterSet characterSetWithCharactersInString(std::string_view characters);

    // Unreserved characters plus these: query and fragment "!$&'()*+,;=:@/?"; path
    // "!$&'()*+,=:@/" (no ";" or "?"); host "!$&'()*+,;=:[]"; user and password "!$&'()*+,;=".
    static NSCharacterSet URLQueryAllowedCharacterSet();
    static NSCharacterSet URLFragmentAllowedCharacterSet();
    static NSCharacterSet URLPathAllowedCharacterSet();
    static NSCharacterSet URLHostAllowedCharacterSet();
    static NSCharacterSet URLUserAllowedCharacterSet();
    static NSCharacterSet URLPasswordAllowedCharacterSet();

    bool characterIsMember(char32_t character) const;
    NSCharacterSet invertedSet() const;
    NSCharacterSet setByAddingCharactersInString(std::string_view characters) const;
    NSCharacterSet setByRemovingCharactersInString(std::string_view characters) const;

private:
    using Predicate = std::function<bool(char32_t)>;
    explicit NSCharacterSet(Predicate predicate);
    static NSCharacterSet asciiSet(std::string_view extraCharacters);

    std::shared_ptr<const Predicate> predicate_;
};

} // namespace platform
