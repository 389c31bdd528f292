#include "platform/uikit/NSStringDrawing.h"

#include "platform/uikit/CGContext.h"
#include "platform/uikit/TextLayout.h"

#include <cmath>

namespace platform {

namespace {

CGSize ceilSize(CGSize size) { return { std::ceil(size.width), std::ceil(size.height) }; }

TextLayout::Options measuringOptions(CGSize size, unsigned options, const std::optional<NSParagraphStyle>& paragraph)
{
    TextLayout::Options layout;
    layout.wraps = (options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    layout.width = size.width > 0 ? size.width : CGFLOAT_MAX_VALUE;
    if (layout.wraps && size.height > 0)
        layout.height = size.height;
    if (paragraph) {
        layout.lineBreakMode = paragraph->lineBreakMode;
        layout.lineSpacing = paragraph->lineSpacing;
    }
    // A measurement never truncates: modes that would only matter for the last visible line
    // measure as word wrapping unless truncation is asked for.
    if (!(options & NSStringDrawingTruncatesLastVisibleLine) && layout.lineBreakMode != NSLineBreakByCharWrapping)
        layout.lineBreakMode = NSLineBreakByWordWrapping;
    if (!layout.wraps)
        layout.width = CGFLOAT_MAX_VALUE;
    layout.withoutLeading = (options & NSStringDrawingUsesFontLeading) == 0;
    return layout;
}

TextStyle styleOf(const NSTextAttributes& attributes)
{
    return { attributes.font.value_or(UIFont::systemFontOfSize(12)), attributes.foregroundColor };
}

void record(TextLayoutResult layout, const CGRect& rect, const CGRect& clip)
{
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    for (TextLayoutLine& line : layout.lines) {
        line.origin.x += rect.origin.x;
        line.origin.y += rect.origin.y;
    }
    context->target().append(DrawText { rect, clip, std::move(layout) });
}

} // namespace

namespace NSStringDrawing {

CGRect boundingRectWithSize(const std::string& text, CGSize size, unsigned options, const NSTextAttributes& attributes)
{
    const TextLayoutResult layout
        = TextLayout::layout(text, styleOf(attributes), measuringOptions(size, options, attributes.paragraphStyle));
    return { {}, layout.size };
}

CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, unsigned options)
{
    const std::optional<NSParagraphStyle> paragraph
        = text.length() > 0 ? text.attributesAtIndex(0).paragraphStyle : std::nullopt;
    // Attributed text without a font draws in Helvetica 12 on the platform; the system font of 12
    // points stands in for it.
    const TextLayoutResult layout = TextLayout::layout(text, { UIFont::systemFontOfSize(12), std::nullopt },
        measuringOptions(size, options, paragraph));
    return { {}, layout.size };
}

CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes)
{
    return boundingRectWithSize(text, CGSizeZero, 0, attributes).size;
}

void drawInRect(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes)
{
    TextLayout::Options options;
    options.width = rect.size.width;
    options.height = rect.size.height;
    if (attributes.paragraphStyle) {
        options.lineBreakMode = attributes.paragraphStyle->lineBreakMode;
        options.alignment = attributes.paragraphStyle->alignment;
        options.lineSpacing = attributes.paragraphStyle->lineSpacing;
    }
    record(TextLayout::layout(text, styleOf(attributes), options), rect, rect);
}

void drawAtPoint(const std::string& text, CGPoint point, const NSTextAttributes& attributes)
{
    TextLayout::Options options;
    options.wraps = false;
    TextLayoutResult layout = TextLayout::layout(text, styleOf(attributes), options);
    const CGRect rect { point, layout.size };
    record(std::move(layout), rect, rect);
}

} // namespace NSStringDrawing

namespace UIStringDrawing {

CGSize sizeWithFont(const std::string& text, const UIFont& font)
{
    TextLayout::Options options;
    options.wraps = false;
    return ceilSize(TextLayout::layout(text, { font, std::nullopt }, options).size);
}

CGSize sizeWithFont(const std::string& text, const UIFont& font, CGSize constrainedToSize,
    NSLineBreakMode lineBreakMode)
{
    TextLayout::Options options;
    options.width = constrainedToSize.width > 0 ? constrainedToSize.width : CGFLOAT_MAX_VALUE;
    options.height = constrainedToSize.height > 0 ? constrainedToSize.height : CGFLOAT_MAX_VALUE;
    options.lineBreakMode = lineBreakMode;
    return ceilSize(TextLayout::layout(text, { font, std::nullopt }, options).size);
}

CGSize sizeWithFont(const std::string& text, const UIFont& font, CGFloat forWidth, NSLineBreakMode lineBreakMode)
{
    TextLayout::Options options;
    options.wraps = false;
    options.width = forWidth > 0 ? forWidth : CGFLOAT_MAX_VALUE;
    options.lineBreakMode = lineBreakMode;
    CGSize size = TextLayout::layout(text, { font, std::nullopt }, options).size;
    if (forWidth > 0 && size.width > forWidth)
        size.width = forWidth;
    return ceilSize(size);
}

CGSize drawInRect(const std::string& text, const CGRect& rect, const UIFont& font, NSLineBreakMode lineBreakMode,
    NSTextAlignment alignment)
{
    TextLayout::Options options;
    options.width = rect.size.width;
    options.height = rect.size.height;
    options.lineBreakMode = lineBreakMode;
    options.alignment = alignment;
    CGContext* context = UIGraphicsGetCurrentContext();
    TextLayoutResult layout
        = TextLayout::layout(text, { font, context ? std::optional(context->fillColor()) : std::nullopt }, options);
    const CGSize size = ceilSize(layout.size);
    record(std::move(layout), rect, rect);
    return size;
}

CGSize drawAtPoint(const std::string& text, CGPoint point, const UIFont& font)
{
    TextLayout::Options options;
    options.wraps = false;
    CGContext* context = UIGraphicsGetCurrentContext();
    TextLayoutResult layout
        = TextLayout::layout(text, { font, context ? std::optional(context->fillColor()) : std::nullopt }, options);
    const CGSize size = ceilSize(layout.size);
    const CGRect rect { point, layout.size };
    record(std::move(layout), rect, rect);
    return size;
}

} // namespace UIStringDrawing

} // namespace platform
