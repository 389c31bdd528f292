#pragma once

// Breaking text into lines and measuring it, as the phone does: lines break at spaces between
// Latin words and at any boundary next to a CJK character; a word wider than the line breaks
// between characters; character-wrapping mode breaks anywhere; spaces at the end of a line hang
// (they do not count in its width); "\n" ends a line. When lines run out (a line limit or a height
// limit), the last line shown ends in "…" for the truncating modes, and a single line that is too
// wide is truncated at its tail, head or middle.
//
// Labels, text measurement and drawn text all lay out through here, and a layout is kept as data
// (lines with their runs, origins and widths) so the simulator draws exactly the lines measured.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSAttributedString;

struct TextStyle {
    UIFont font;
    std::optional<UIColor> color;
    bool operator==(const TextStyle&) const = default;
};

// A stretch of one line drawn in one style; x is relative to the line's origin.
struct TextLayoutRun {
    std::string text;
    TextStyle style;
    CGFloat x = 0;
    CGFloat width = 0;
};

struct TextLayoutLine {
    std::string text;
    // Top-left corner of the line box, in the coordinates of the layout's box.
    CGPoint origin;
    // Width without hanging spaces.
    CGFloat width = 0;
    CGFloat height = 0;
    // Distance from the top of the line box down to the baseline.
    CGFloat baseline = 0;
    std::vector<TextLayoutRun> runs;
};

struct TextLayoutResult {
    std::vector<TextLayoutLine> lines;
    // Widest line by the total height of the lines (fractional).
    CGSize size;
    // Text was left out (line or height limit) or shortened with "…".
    bool truncated = false;
};

class TextLayout {
public:
    struct Options {
        // Lines wrap at this width; CGFLOAT_MAX_VALUE (or no wrapping) keeps each paragraph on one line.
        CGFloat width = CGFLOAT_MAX_VALUE;
        // Lines that fit below this height are shown; at least one line always is.
        CGFloat height = CGFLOAT_MAX_VALUE;
        // 0: no limit.
        long maximumNumberOfLines = 0;
        NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
        // False: lines break only at "\n" (single-line drawing); a line wider than `width` is then
        // truncated as the mode says.
        bool wraps = true;
        NSTextAlignment alignment = NSTextAlignmentLeft;
        CGFloat lineSpacing = 0;
        // Lines use ascender - descender instead of the font's line height (no leading).
        bool withoutLeading = false;
    };

    static TextLayoutResult layout(const std::u32string& text, const std::vector<TextStyle>& styles,
        const Options& options);
    static TextLayoutResult layout(const std::string& text, const TextStyle& style, const Options& options);
    // Attributes missing from a run take `base`.
    static TextLayoutResult layout(const NSAttributedString& text, const TextStyle& base, const Options& options);

    static bool isCJK(char32_t codePoint);
};

} // namespace platform
