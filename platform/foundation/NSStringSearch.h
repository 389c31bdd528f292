#pragma once

// Searching, splitting and trimming texts, with the platform's literal (code-unit) comparison.

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class NSCharacterSet;
}

namespace platform::NSString {

bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
bool containsString(std::string_view text, std::string_view search);

// An empty separator, or one the text does not hold, gives the whole text as the only component;
// adjacent separators give empty components.
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);
std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator);

// Every non-overlapping occurrence, left to right; an empty `target` changes nothing.
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
    std::string_view replacement);

std::string stringByTrimmingCharactersInSet(std::string_view text, const NSCharacterSet& set);

} // namespace platform::NSString
