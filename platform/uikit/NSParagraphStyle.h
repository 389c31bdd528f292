#pragma once

// Alignment, line-break modes and the paragraph style of text attributes.

#include "platform/uikit/CGGeometry.h"

namespace platform {

enum NSTextAlignment {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping,
    NSLineBreakByClipping,
    NSLineBreakByTruncatingHead,
    NSLineBreakByTruncatingTail,
    NSLineBreakByTruncatingMiddle,
};

struct NSParagraphStyle {
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
    NSTextAlignment alignment = NSTextAlignmentNatural;
    // Extra space between the bottom of one line and the top of the next.
    CGFloat lineSpacing = 0;
    bool operator==(const NSParagraphStyle&) const = default;
};

} // namespace platform
