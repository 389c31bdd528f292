#pragma once

// Measuring and drawing text: the platform's string-drawing categories as free functions.
// NSStringDrawing holds the attribute-based operations (boundingRectWithSize:options:attributes:,
// sizeWithAttributes:, drawInRect:withAttributes:), UIStringDrawing the older font-based ones
// (sizeWithFont:..., drawInRect:withFont:...). Both measure through TextLayout; the font-based
// sizes are rounded up to whole points as the platform does, the bounding rectangles are not.
// Drawing records into the current drawing context and does nothing outside drawRect.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIFont.h"

#include <string>

namespace platform {

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
    NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
    NSStringDrawingUsesFontLeading = 1 << 1,
    NSStringDrawingUsesDeviceMetrics = 1 << 3,
};

namespace NSStringDrawing {

// Without NSStringDrawingUsesLineFragmentOrigin the text is measured as one line (broken only at
// "\n"), as on the platform; with it, lines wrap within size.width and stop at size.height.
CGRect boundingRectWithSize(const std::string& text, CGSize size, unsigned options, const NSTextAttributes& attributes);
CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, unsigned options);
CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes);
void drawInRect(const std::string& text, const CGRect& rect, const NSTextAttributes& attributes);
void drawAtPoint(const std::string& text, CGPoint point, const NSTextAttributes& attributes);

} // namespace NSStringDrawing

namespace UIStringDrawing {

CGSize sizeWithFont(const std::string& text, const UIFont& font);
CGSize sizeWithFont(const std::string& text, const UIFont& font, CGSize constrainedToSize,
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
CGSize sizeWithFont(const std::string& text, const UIFont& font, CGFloat forWidth, NSLineBreakMode lineBreakMode);
CGSize drawInRect(const std::string& text, const CGRect& rect, const UIFont& font,
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping, NSTextAlignment alignment = NSTextAlignmentLeft);
CGSize drawAtPoint(const std::string& text, CGPoint point, const UIFont& font);

} // namespace UIStringDrawing

} // namespace platform
