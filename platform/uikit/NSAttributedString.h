#pragma once

// Text with attributes (font, foreground colour, paragraph style) over ranges of it. Ranges count
// UTF-16 code units, as on the phone. A value type: NSMutableAttributedString adds the editing
// operations the application uses.
//
//   NSMutableAttributedString text("共 12 单");
//   text.addAttributes({ .foregroundColor = UIColor::rgb255(232, 76, 61) }, NSMakeRange(2, 2));

#include "platform/foundation/NSRange.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The attribute dictionary of the platform, with the keys the application sets
// (NSFontAttributeName, NSForegroundColorAttributeName, NSParagraphStyleAttributeName).
struct NSTextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    std::optional<NSParagraphStyle> paragraphStyle;
    bool operator==(const NSTextAttributes&) const = default;
    // Sets every attribute that `other` has, keeping the rest.
    void merge(const NSTextAttributes& other);
};

class NSAttributedString {
public:
    struct Run {
        NSRange range;
        NSTextAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(const std::string& string, const NSTextAttributes& attributes = {});

    std::string string() const;
    unsigned long length() const;
    // Contiguous runs covering the whole text, neighbours with equal attributes merged.
    std::vector<Run> runs() const;
    NSTextAttributes attributesAtIndex(unsigned long index) const;
    CGRect boundingRectWithSize(CGSize size, unsigned options) const;

    // Code points and their attributes, one entry each: what text layout reads.
    const std::u32string& codePoints() const { return codePoints_; }
    const std::vector<NSTextAttributes>& codePointAttributes() const { return attributes_; }

    bool operator==(const NSAttributedString&) const = default;

protected:
    // Code point interval [first, last) covered by a UTF-16 range, clamped to the text.
    std::pair<std::size_t, std::size_t> codePointSpan(NSRange range) const;

    std::u32string codePoints_;
    std::vector<NSTextAttributes> attributes_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    NSMutableAttributedString(const NSAttributedString& other)
        : NSAttributedString(other)
    {
    }

    // Ranges beyond the text are cut to it.
    void addAttributes(const NSTextAttributes& attributes, NSRange range);
    void setAttributes(const NSTextAttributes& attributes, NSRange range);
    void appendAttributedString(const NSAttributedString& other);
    void replaceCharactersInRange(NSRange range, const std::string& string);
};

} // namespace platform
