#pragma once

// A font: a name and a point size. Every font of the simulated phone draws with the one CJK-capable
// typeface of detail/FontEngine.h; bold fonts keep the regular advances (see there), so a font's
// metrics depend only on its point size. A value type; a default font is the system font of 17
// points, the size labels and text fields start with.

#include "platform/uikit/CGGeometry.h"

#include <string>

namespace platform {

class UIFont {
public:
    UIFont() = default;

    static UIFont systemFontOfSize(CGFloat fontSize);
    static UIFont boldSystemFontOfSize(CGFloat fontSize);
    // Any name gives a font of the phone's typeface; a name containing "Bold" gives its bold weight.
    static UIFont fontWithName(const std::string& fontName, CGFloat fontSize);
    UIFont fontWithSize(CGFloat fontSize) const;

    const std::string& fontName() const { return fontName_; }
    std::string familyName() const;
    CGFloat pointSize() const { return pointSize_; }
    bool isBold() const { return bold_; }

    CGFloat ascender() const;
    // Negative: the distance below the baseline.
    CGFloat descender() const;
    // Baseline to baseline distance of consecutive lines.
    CGFloat lineHeight() const;
    // The line gap included in lineHeight beyond ascender - descender.
    CGFloat leading() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;

    // Horizontal advance of one code point in this font, in points.
    CGFloat advanceForCodePoint(char32_t codePoint) const;

    bool operator==(const UIFont&) const = default;

private:
    UIFont(std::string fontName, CGFloat pointSize, bool bold);
    CGFloat scale() const;

    std::string fontName_ = ".SystemFont";
    CGFloat pointSize_ = 17;
    bool bold_ = false;
};

} // namespace platform
