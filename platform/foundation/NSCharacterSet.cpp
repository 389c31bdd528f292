#include "platform/foundation/NSCharacterSet.h"

#include <set>

#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

std::set<char32_t> codePointsOf(std::string_view text)
{
    std::set<char32_t> points;
    for (std::size_t pos = 0; pos < text.size();) {
        const detail::DecodedCodePoint decoded = detail::decodeUtf8At(text, pos);
        pos += decoded.byteCount;
        points.insert(decoded.codePoint);
    }
    return points;
}

bool isSpaceSeparatorOrTab(char32_t c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isUnreserved(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

NSCharacterSet::NSCharacterSet(Predicate predicate)
    : predicate_(std::make_shared<const Predicate>(std::move(predicate)))
{
}

NSCharacterSet NSCharacterSet::asciiSet(std::string_view extraCharacters)
{
    std::set<char32_t> extra = codePointsOf(extraCharacters);
    return NSCharacterSet([extra = std::move(extra)](char32_t c) { return isUnreserved(c) || extra.count(c) != 0; });
}

NSCharacterSet NSCharacterSet::whitespaceCharacterSet() { return NSCharacterSet(isSpaceSeparatorOrTab); }
NSCharacterSet NSCharacterSet::newlineCharacterSet() { return NSCharacterSet(isNewline); }

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet()
{
    return NSCharacterSet([](char32_t c) { return isSpaceSeparatorOrTab(c) || isNewline(c); });
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters)
{
    std::set<char32_t> points = codePointsOf(characters);
    return NSCharacterSet([points = std::move(points)](char32_t c) { return points.count(c) != 0; });
}

NSCharacterSet NSCharacterSet::URLQueryAllowedCharacterSet() { return asciiSet("!$&'()*+,;=:@/?"); }
NSCharacterSet NSCharacterSet::URLFragmentAllowedCharacterSet() { return asciiSet("!$&'()*+,;=:@/?"); }
NSCharacterSet NSCharacterSet::URLPathAllowedCharacterSet() { return asciiSet("!$&'()*+,=:@/"); }
NSCharacterSet NSCharacterSet::URLHostAllowedCharacterSet() { return asciiSet("!$&'()*+,;=:[]"); }
NSCharacterSet NSCharacterSet::URLUserAllowedCharacterSet() { return asciiSet("!$&'()*+,;="); }
NSCharacterSet NSCharacterSet::URLPasswordAllowedCharacterSet() { return asciiSet("!$&'()*+,;="); }

bool NSCharacterSet::characterIsMember(char32_t character) const { return (*predicate_)(character); }

NSCharacterSet NSCharacterSet::invertedSet() const
{
    return NSCharacterSet([inner = predicate_](char32_t c) { return !(*inner)(c); });
}

NSCharacterSet NSCharacterSet::setByAddingCharactersInString(std::string_view characters) const
{
    return NSCharacterSet([inner = predicate_, added = codePointsOf(characters)](
                              char32_t c) { return added.count(c) != 0 || (*inner)(c); });
}

NSCharacterSet NSCharacterSet::setByRemovingCharactersInString(std::string_view characters) const
{
    return NSCharacterSet([inner = predicate_, removed = codePointsOf(characters)](
                              char32_t c) { return removed.count(c) == 0 && (*inner)(c); });
}

} // namespace platform
