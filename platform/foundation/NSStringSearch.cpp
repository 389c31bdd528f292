#include "platform/foundation/NSStringSearch.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/Utf8.h"

namespace platform::NSString {

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    // The platform answers NO for an empty prefix.
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool hasSuffix(std::string_view text, std::string_view suffix)
{
    return !suffix.empty() && text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool containsString(std::string_view text, std::string_view search)
{
    return !search.empty() && text.find(search) != std::string_view::npos;
}

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator)
{
    std::vector<std::string> components;
    if (separator.empty()) {
        components.emplace_back(text);
        return components;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            components.emplace_back(text.substr(start));
            return components;
        }
        components.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator)
{
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i != 0)
            joined.append(separator);
        joined.append(components[i]);
    }
    return joined;
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
    std::string_view replacement)
{
    if (target.empty())
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(target, start);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(start, at - start));
        out.append(replacement);
        start = at + target.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string stringByTrimmingCharactersInSet(std::string_view text, const NSCharacterSet& set)
{
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        if (!set.characterIsMember(decoded.codePoint)) {
            if (begin == text.size())
                begin = pos;
            end = pos + decoded.byteCount;
        }
        pos += decoded.byteCount;
    }
    if (begin >= end)
        return std::string();
    return std::string(text.substr(begin, end - begin));
}

} // namespace platform::NSString
