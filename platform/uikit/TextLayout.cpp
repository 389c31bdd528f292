#include "platform/uikit/TextLayout.h"

#include "platform/foundation/Utf8.h"
#include "platform/uikit/CodePoints.h"
#include "platform/uikit/NSAttributedString.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char32_t kEllipsis = U'\u2026';
constexpr CGFloat kTolerance = 1e-6;

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }
bool isNewline(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

struct Glyph {
    char32_t codePoint;
    const TextStyle* style;
    CGFloat advance;
};

using GlyphLine = std::vector<Glyph>;

CGFloat lineBoxHeight(const TextStyle& style, bool withoutLeading)
{
    return withoutLeading ? style.font.ascender() - style.font.descender() : style.font.lineHeight();
}

// Width of a line without the spaces hanging at its end.
CGFloat visibleWidth(const GlyphLine& line)
{
    std::size_t end = line.size();
    while (end > 0 && isSpace(line[end - 1].codePoint))
        --end;
    CGFloat width = 0;
    for (std::size_t i = 0; i < end; ++i)
        width += line[i].advance;
    return width;
}

void trimTrailingSpaces(GlyphLine& line)
{
    while (!line.empty() && isSpace(line.back().codePoint))
        line.pop_back();
}

Glyph ellipsisLike(const TextStyle* style) { return { kEllipsis, style, style->font.advanceForCodePoint(kEllipsis) }; }

// The line with its end cut so that it and "…" fit the width.
GlyphLine truncateTail(GlyphLine line, const TextStyle* fallback, CGFloat width)
{
    const Glyph ellipsis = ellipsisLike(line.empty() ? fallback : line.back().style);
    trimTrailingSpaces(line);
    while (!line.empty() && visibleWidth(line) + ellipsis.advance > width + kTolerance) {
        line.pop_back();
        trimTrailingSpaces(line);
    }
    line.push_back(ellipsis);
    return line;
}

GlyphLine truncateHead(const GlyphLine& line, CGFloat width)
{
    const Glyph ellipsis = ellipsisLike(line.front().style);
    GlyphLine tail;
    CGFloat used = ellipsis.advance;
    for (std::size_t i = line.size(); i-- > 0;) {
        if (used + line[i].advance > width + kTolerance)
            break;
        used += line[i].advance;
        tail.insert(tail.begin(), line[i]);
    }
    tail.insert(tail.begin(), ellipsis);
    return tail;
}

GlyphLine truncateMiddle(const GlyphLine& line, CGFloat width)
{
    const Glyph ellipsis = ellipsisLike(line[line.size() / 2].style);
    std::size_t head = 0;
    std::size_t tail = line.size();
    CGFloat used = ellipsis.advance;
    // Take characters alternately from the front and the back while they fit.
    bool fromFront = true;
    bool frontFull = false;
    bool backFull = false;
    while (head < tail && !(frontFull && backFull)) {
        if (fromFront && !frontFull) {
            if (used + line[head].advance > width + kTolerance)
                frontFull = true;
            else
                used += line[head++].advance;
        } else if (!fromFront && !backFull) {
            if (used + line[tail - 1].advance > width + kTolerance)
                backFull = true;
            else
                used += line[--tail].advance;
        }
        fromFront = !fromFront;
    }
    GlyphLine out(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(head));
    out.push_back(ellipsis);
    out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(tail), line.end());
    return out;
}

bool isTruncating(NSLineBreakMode mode)
{
    return mode == NSLineBreakByTruncatingHead || mode == NSLineBreakByTruncatingTail
        || mode == NSLineBreakByTruncatingMiddle;
}

struct Span {
    std::size_t start;
    std::size_t end;
};

// Where each line starts and ends, before any limit applies.
std::vector<Span> breakLines(const std::u32string& text, const std::vector<CGFloat>& advances,
    const TextLayout::Options& options)
{
    const std::size_t n = text.size();
    const bool wrapping = options.wraps && options.width < CGFLOAT_MAX_VALUE / 2;
    const bool charWrap = options.lineBreakMode == NSLineBreakByCharWrapping;
    std::vector<Span> spans;
    std::size_t pos = 0;
    while (pos < n) {
        CGFloat width = 0;
        std::size_t lastBreak = 0;
        std::size_t end = n;
        std::size_t next = n;
        for (std::size_t i = pos; i < n; ++i) {
            const char32_t c = text[i];
            if (isNewline(c)) {
                end = i;
                next = (c == U'\r' && i + 1 < n && text[i + 1] == U'\n') ? i + 2 : i + 1;
                break;
            }
            if (i > pos && !charWrap) {
                const char32_t previous = text[i - 1];
                if ((isSpace(previous) && !isSpace(c)) || TextLayout::isCJK(previous) || TextLayout::isCJK(c))
                    lastBreak = i;
            }
            if (wrapping && !isSpace(c) && i > pos && width + advances[i] > options.width + kTolerance) {
                end = next = (!charWrap && lastBreak > pos) ? lastBreak : i;
                break;
            }
            width += advances[i];
        }
        spans.push_back({ pos, end });
        pos = next;
    }
    return spans;
}

TextLayoutLine makeLine(const GlyphLine& glyphs, const TextStyle& emptyStyle, bool withoutLeading)
{
    TextLayoutLine line;
    line.height = lineBoxHeight(emptyStyle, withoutLeading);
    line.baseline = emptyStyle.font.ascender();
    if (!glyphs.empty()) {
        line.height = 0;
        line.baseline = 0;
    }
    CGFloat x = 0;
    for (const Glyph& glyph : glyphs) {
        line.height = std::max(line.height, lineBoxHeight(*glyph.style, withoutLeading));
        line.baseline = std::max(line.baseline, glyph.style->font.ascender());
        if (line.runs.empty() || !(line.runs.back().style == *glyph.style))
            line.runs.push_back({ {}, *glyph.style, x, 0 });
        detail::appendUtf8(line.runs.back().text, glyph.codePoint);
        line.runs.back().width += glyph.advance;
        detail::appendUtf8(line.text, glyph.codePoint);
        x += glyph.advance;
    }
    line.width = visibleWidth(glyphs);
    return line;
}

} // namespace

bool TextLayout::isCJK(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) // radicals
        || (c >= 0x3000 && c <= 0x303F) // CJK symbols and punctuation
        || (c >= 0x3040 && c <= 0x30FF) // kana
        || (c >= 0x3100 && c <= 0x31FF) // bopomofo, kana extensions
        || (c >= 0x3400 && c <= 0x4DBF) // extension A
        || (c >= 0x4E00 && c <= 0x9FFF) // unified ideographs
        || (c >= 0xAC00 && c <= 0xD7AF) // hangul
        || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
        || (c >= 0xFE30 && c <= 0xFE4F) // compatibility forms
        || (c >= 0xFF00 && c <= 0xFFEF) // full-width forms
        || (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

TextLayoutResult TextLayout::layout(const std::u32string& text, const std::vector<TextStyle>& styles,
    const Options& options)
{
    TextLayoutResult result;
    const std::size_t n = std::min(text.size(), styles.size());
    if (n == 0)
        return result;
    const std::u32string chars = text.substr(0, n);
    std::vector<CGFloat> advances(n);
    for (std::size_t i = 0; i < n; ++i)
        advances[i] = isNewline(chars[i]) ? 0 : styles[i].font.advanceForCodePoint(chars[i]);

    const std::vector<Span> spans = breakLines(chars, advances, options);
    auto glyphsOf = [&](const Span& span) {
        GlyphLine line;
        for (std::size_t i = span.start; i < span.end; ++i)
            line.push_back({ chars[i], &styles[i], advances[i] });
        return line;
    };
    auto styleOf = [&](const Span& span) -> const TextStyle& { return styles[std::min(span.start, n - 1)]; };

    // Lines that fit the limits.
    std::size_t kept = 0;
    CGFloat height = 0;
    for (; kept < spans.size(); ++kept) {
        if (options.maximumNumberOfLines > 0 && kept == static_cast<std::size_t>(options.maximumNumberOfLines))
            break;
        CGFloat lineHeight = lineBoxHeight(styleOf(spans[kept]), options.withoutLeading);
        for (std::size_t i = spans[kept].start; i < spans[kept].end; ++i)
            lineHeight = std::max(lineHeight, lineBoxHeight(styles[i], options.withoutLeading));
        const CGFloat spacing = kept > 0 ? options.lineSpacing : 0;
        if (kept > 0 && height + spacing + lineHeight > options.height + kTolerance)
            break;
        height += spacing + lineHeight;
    }
    kept = std::max<std::size_t>(kept, 1);
    const bool overflow = kept < spans.size();
    result.truncated = overflow;

    const bool finiteWidth = options.width < CGFLOAT_MAX_VALUE / 2;
    CGFloat y = 0;
    for (std::size_t k = 0; k < kept; ++k) {
        GlyphLine glyphs = glyphsOf(spans[k]);
        const bool last = k + 1 == kept;
        if (last && overflow && isTruncating(options.lineBreakMode)) {
            glyphs = truncateTail(glyphs, &styleOf(spans[k]), finiteWidth ? options.width : CGFLOAT_MAX_VALUE);
        } else if (!options.wraps && finiteWidth && isTruncating(options.lineBreakMode) && !glyphs.empty()
            && visibleWidth(glyphs) > options.width + kTolerance) {
            result.truncated = true;
            if (options.lineBreakMode == NSLineBreakByTruncatingHead)
                glyphs = truncateHead(glyphs, options.width);
            else if (options.lineBreakMode == NSLineBreakByTruncatingMiddle)
                glyphs = truncateMiddle(glyphs, options.width);
            else
                glyphs = truncateTail(glyphs, &styleOf(spans[k]), options.width);
        }
        TextLayoutLine line = makeLine(glyphs, styleOf(spans[k]), options.withoutLeading);
        if (k > 0)
            y += options.lineSpacing;
        line.origin.y = y;
        y += line.height;
        result.size.width = std::max(result.size.width, line.width);
        result.lines.push_back(std::move(line));
    }
    result.size.height = y;

    const CGFloat box = finiteWidth ? options.width : result.size.width;
    for (TextLayoutLine& line : result.lines) {
        if (options.alignment == NSTextAlignmentCenter)
            line.origin.x = (box - line.width) / 2;
        else if (options.alignment == NSTextAlignmentRight)
            line.origin.x = box - line.width;
    }
    return result;
}

TextLayoutResult TextLayout::layout(const std::string& text, const TextStyle& style, const Options& options)
{
    const std::u32string chars = detail::codePointsOfUtf8(text);
    return layout(chars, std::vector<TextStyle>(chars.size(), style), options);
}

TextLayoutResult TextLayout::layout(const NSAttributedString& text, const TextStyle& base, const Options& options)
{
    std::vector<TextStyle> styles;
    styles.reserve(text.codePoints().size());
    for (const NSTextAttributes& attributes : text.codePointAttributes())
        styles.push_back({ attributes.font.value_or(base.font),
            attributes.foregroundColor ? attributes.foregroundColor : base.color });
    return layout(text.codePoints(), styles, options);
}

} // namespace platform
