/*
 * Finds addresses, @handles and #tags in a label's plain text, colours them, and maps touches back
 * to the link under the finger. Detection works on code points, and the spans it finds are turned
 * into UTF-16 ranges for the attributed text and the KILink records. Each setter that changes the
 * text or a detection option reruns `updateLinks`, which also drops any link a touch had begun on.
 * A tap opens a link only when it both begins and ends on that same link; any other touch goes to
 * UILabel.
 */
#include "platform/libs/KILabel.h"

#include "platform/uikit/CodePoints.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// ASCII only: a letter of another script before an address still counts as a boundary.
bool isAsciiAlnum(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}
bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Characters of a handle or a hashtag: ASCII letters, digits and "_", and Chinese characters.
bool isWordChar(char32_t c)
{
    return isAsciiAlnum(c) || c == U'_' || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// Characters that may stand in an address as written in running text.
bool isAddressChar(char32_t c) { return c > 0x20 && c < 0x7F && !std::strchr("<>\"{}|\\^`", static_cast<char>(c)); }

// Line breaks that end a laid-out line without being shown in it.
bool isNewline(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

// The end of a "scheme://" at `i`, or `i` when there is none.
std::size_t schemeEnd(const std::u32string& text, std::size_t i)
{
    if (i >= text.size() || !isAsciiLetter(text[i]))
        return i;
    std::size_t j = i + 1;
    while (j < text.size() && (isAsciiAlnum(text[j]) || text[j] == U'+' || text[j] == U'-' || text[j] == U'.'))
        ++j;
    if (text.compare(j, 3, U"://") != 0)
        return i;
    return j + 3;
}

std::size_t wwwEnd(const std::u32string& text, std::size_t i)
{
    if (i + 4 > text.size())
        return i;
    for (std::size_t k = 0; k < 3; ++k) {
        if (text[i + k] != U'w' && text[i + k] != U'W')
            return i;
    }
    return text[i + 3] == U'.' ? i + 4 : i;
}

struct Span {
    KILinkType type;
    std::size_t start;
    std::size_t end;
};

std::vector<Span> findAddresses(const std::u32string& text)
{
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool boundary = i == 0 || !isAsciiAlnum(text[i - 1]);
        std::size_t prefixEnd = boundary ? schemeEnd(text, i) : i;
        if (prefixEnd == i && boundary)
            prefixEnd = wwwEnd(text, i);
        if (prefixEnd == i) {
            ++i;
            continue;
        }
        std::size_t end = prefixEnd;
        while (end < text.size() && isAddressChar(text[end]))
            ++end;
        // Punctuation closing a sentence or a bracket is not part of the address.
        while (end > prefixEnd && std::u32string_view(U".,;:!?'\")]}").find(text[end - 1]) != std::u32string_view::npos)
            --end;
        if (end > prefixEnd) {
            spans.push_back({ KILinkTypeURL, i, end });
            i = end;
        } else {
            i = prefixEnd;
        }
    }
    return spans;
}

// A mark that follows a word character is skipped, so the "@" in "a@b" starts no handle; a mark
// with no word character after it gives no span. In "hi #tag!" the span covers indices 3 to 7.
std::vector<Span> findTags(const std::u32string& text, char32_t mark, KILinkType type)
{
    std::vector<Span> spans;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != mark || (i > 0 && isWordChar(text[i - 1])))
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && isWordChar(text[end]))
            ++end;
        if (end > i + 1) {
            spans.push_back({ type, i, end });
            i = end - 1;
        }
    }
    return spans;
}

// A code point outside the Basic Multilingual Plane counts as two units: in "😀#a", the code-point
// start 1 becomes UTF-16 location 2.
std::size_t utf16Offset(const std::u32string& text, std::size_t codePoints)
{
    return detail::utf16LengthOfCodePoints(std::u32string_view(text).substr(0, codePoints));
}

// The system's colour for addresses shown as links.
UIColor systemLinkColor() { return UIColor::rgb255(0, 122, 255); }

} // namespace

std::shared_ptr<KILabel> KILabel::create(const CGRect& frame)
{
    std::shared_ptr<KILabel> label(new KILabel());
    label->initWithFrame(frame);
    return label;
}

void KILabel::initWithFrame(const CGRect& frame)
{
    UILabel::initWithFrame(frame);
    setUserInteractionEnabled(true);
}

std::vector<KILink> KILabel::linksInText(const std::string& text, KILinkTypeOption types)
{
    const std::u32string chars = detail::codePointsOfUtf8(text);
    std::vector<Span> spans;
    if (types & KILinkTypeOptionURL)
        spans = findAddresses(chars);
    auto addTags = [&](char32_t mark, KILinkType type) {
        for (const Span& tag : findTags(chars, mark, type)) {
            const bool insideAddress = std::any_of(spans.begin(), spans.end(), [&](const Span& other) {
                return other.type == KILinkTypeURL && tag.start < other.end && other.start < tag.end;
            });
            if (!insideAddress)
                spans.push_back(tag);
        }
    };
    if (types & KILinkTypeOptionUserHandle)
        addTags(U'@', KILinkTypeUserHandle);
    if (types & KILinkTypeOptionHashtag)
        addTags(U'#', KILinkTypeHashtag);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

    std::vector<KILink> links;
    for (const Span& span : spans) {
        const std::size_t location = utf16Offset(chars, span.start);
        links.push_back({ span.type, NSMakeRange(location, utf16Offset(chars, span.end) - location),
            detail::utf8OfCodePoints(std::u32string_view(chars).substr(span.start, span.end - span.start)) });
    }
    return links;
}

void KILabel::setText(const std::string& text)
{
    // Only the plain text is stored here; `updateLinks` gives UILabel either this text or the
    // attributed version.
    plainText_ = text;
    updateLinks();
}

void KILabel::setAutomaticLinkDetectionEnabled(bool enabled)
{
    automaticLinkDetectionEnabled_ = enabled;
    updateLinks();
}

void KILabel::setLinkDetectionTypes(KILinkTypeOption types)
{
    linkDetectionTypes_ = types;
    updateLinks();
}

void KILabel::setSystemURLStyle(bool systemStyle)
{
    systemURLStyle_ = systemStyle;
    updateLinks();
}

void KILabel::updateLinks()
{
    touchedLink_.reset();
    // Clears the touched link, so a touch that began on the old links opens nothing.
    links_ = automaticLinkDetectionEnabled_ ? linksInText(plainText_, linkDetectionTypes_) : std::vector<KILink>();
    if (links_.empty()) {
        UILabel::setText(plainText_);
        return;
    }
    // Only the links carry attributes: the rest of the text keeps the label's font and colour.
    NSMutableAttributedString attributed(plainText_);
    for (const KILink& link : links_) {
        // Addresses take the system blue only when `systemURLStyle_` is set; every other link
        // takes the tint colour.
        const UIColor color = link.linkType == KILinkTypeURL && systemURLStyle_ ? systemLinkColor() : tintColor();
        NSTextAttributes attributes;
        attributes.foregroundColor = color;
        attributed.addAttributes(attributes, link.range);
    }
    setAttributedText(std::move(attributed));
}

// Walks the laid-out lines, matching each line's shown text against the plain text from `position`
// to learn how many of its glyphs are real characters. A hit on a glyph past that count, such as
// the "…", gives nothing. Inside a line, code-point advances are summed across the runs. The
// answer is a UTF-16 offset, to compare with link ranges.
std::optional<unsigned long> KILabel::characterIndexAtPoint(CGPoint location)
{
    const std::u32string chars = detail::codePointsOfUtf8(plainText_);
    std::size_t position = 0;
    for (const TextLayoutLine& line : textLayout().lines) {
        // A line shows the characters from `position` on, perhaps ending in "…" where it was cut.
        const std::u32string shown = detail::codePointsOfUtf8(line.text);
        std::size_t matched = 0;
        while (
            matched < shown.size() && position + matched < chars.size() && shown[matched] == chars[position + matched])
            ++matched;
        if (location.y >= line.origin.y && location.y < line.origin.y + line.height) {
            std::size_t glyph = 0;
            for (const TextLayoutRun& run : line.runs) {
                CGFloat x = line.origin.x + run.x;
                for (char32_t c : detail::codePointsOfUtf8(run.text)) {
                    const CGFloat advance = run.style.font.advanceForCodePoint(c);
                    if (location.x >= x && location.x < x + advance)
                        return glyph < matched ? std::optional<unsigned long>(utf16Offset(chars, position + glyph))
                                               : std::nullopt;
                    x += advance;
                    ++glyph;
                }
            }
            return std::nullopt;
        }
        // A line that wrapped without a newline moves on by the matched characters only; a "\r\n"
        // between lines is skipped as a single break.
        position += matched;
        if (position < chars.size() && isNewline(chars[position])) {
            const bool crlf = chars[position] == U'\r' && position + 1 < chars.size() && chars[position + 1] == U'\n';
            position += crlf ? 2 : 1;
        }
    }
    return std::nullopt;
}

std::optional<KILink> KILabel::linkAtPoint(CGPoint location)
{
    const auto index = characterIndexAtPoint(location);
    if (!index)
        return std::nullopt;
    for (const KILink& link : links_) {
        // Ranges are half-open: the index just after a link is not on it.
        if (*index >= link.range.location && *index < link.range.location + link.range.length)
            return link;
    }
    return std::nullopt;
}

std::optional<KILink> KILabel::linkAtTouch(const UITouchSet& touches)
{
    if (touches.empty() || !touches.front())
        return std::nullopt;
    // Only the first touch of the set is used.
    return linkAtPoint(touches.front()->locationInView(sharedAs<UIView>()));
}

void KILabel::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    // A touch that starts on a link is kept from UILabel, and so are its later moves.
    touchedLink_ = linkAtTouch(touches);
    if (!touchedLink_)
        UILabel::touchesBegan(touches, event);
}

void KILabel::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!touchedLink_)
        UILabel::touchesMoved(touches, event);
}

void KILabel::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!touchedLink_) {
        UILabel::touchesEnded(touches, event);
        return;
    }
    const KILink link = *touchedLink_;
    touchedLink_.reset();
    // A finger that slid off the link before lifting opens nothing.
    if (linkAtTouch(touches) != link)
        return;
    // A user handle is the case left over once URL and hashtag are ruled out.
    const KILinkTapHandler& stored = link.linkType == KILinkTypeURL ? urlLinkTapHandler_
        : link.linkType == KILinkTypeHashtag                        ? hashtagLinkTapHandler_
                                                                    : userHandleLinkTapHandler_;
    // The handler may replace itself or drop the label: both are kept until it returns.
    const auto self = sharedAs<KILabel>();
    // A copy of the handler is called, so replacing the stored one inside the call is allowed; an
    // empty handler does nothing.
    if (auto handler = stored)
        handler(self, link.link, link.range);
}

void KILabel::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    // A touch cancelled after starting on a link opens nothing and is not passed on to UILabel.
    const bool handled = touchedLink_.has_value();
    touchedLink_.reset();
    if (!handled)
        UILabel::touchesCancelled(touches, event);
}

} // namespace platform
