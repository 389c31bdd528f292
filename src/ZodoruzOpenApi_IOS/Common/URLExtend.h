#pragma once

// NSString(URLExtend): escaping a text for an address, reading the query pairs that follow a
// separator, and trimming.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace URLExtend {

// Escapes are first replaced and the text then escaped again (UTF-8, every character that may
// not stand in an address and every reserved character of "!*'();:@&=+$,/?%#[]"), so a text
// escaped once comes back the same. Escapes that do not decode as UTF-8 are escaped as they
// stand; bytes that are not UTF-8 are read as U+FFFD.
std::string stringByEncodeUrl(std::string_view text);
// The pairs of the query after the first `separator`: a dictionary of texts. A piece that is not
// exactly one "=" with a non-empty key, or whose escapes do not decode, is skipped; a later key
// replaces an earlier one.
nlohmann::json dictionaryByParseUrlFromSeparator(std::string_view text, std::string_view separator);
// Without white space and line ends at both ends.
std::string trim(std::string_view text);

} // namespace URLExtend
