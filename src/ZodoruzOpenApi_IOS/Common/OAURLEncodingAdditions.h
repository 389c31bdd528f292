#pragma once

// NSString(OAURLEncodingAdditions): the escaping of a text as one query value, as the OAuth
// consumer code of the KW library does it: UTF-8, every character that may not stand in an
// address escaped, and every reserved character of "!*'();:@&=+$,/?%#[]" as well.

#include <string>
#include <string_view>

namespace OAURLEncodingAdditions {

// A text that is not valid UTF-8 is escaped with its broken bytes read as U+FFFD.
std::string URLEncodedString(std::string_view text);
// Percent escapes replaced (UTF-8, "+" as a space, as form values write it); a text whose
// escapes do not decode comes back unchanged.
std::string URLDecodedString(std::string_view text);

} // namespace OAURLEncodingAdditions
