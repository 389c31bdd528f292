#pragma once

// A view that shows text: plain text in one font and colour, or attributed text with runs of their
// own. The text is laid out in the label's bounds as the phone does it — wrapped to the width
// when more than one line is allowed, cut to the lines that fit the height, the last line shown
// ending in "…" for the truncating modes, and the block of lines centred vertically — and the
// laid-out lines are kept (`lines()`) so tests read what shows and the simulator draws the same
// lines. A label ignores touches unless told otherwise.

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <optional>
#include <string>

namespace platform {

class UILabel : public UIView {
public:
    static std::shared_ptr<UILabel> create(const CGRect& frame = CGRectZero);

    const std::string& text() const { return text_; }
    // Replaces any attributed text.
    void setText(const std::string& text);
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    // The label's text becomes the attributed text's characters.
    void setAttributedText(std::optional<NSAttributedString> attributedText);
    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color);
    std::optional<UIColor> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<UIColor> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    // 0: as many as the text needs.
    long numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(long lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    // Recorded; the font is not shrunk.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor) { minimumScaleFactor_ = factor; }
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width) { preferredMaxLayoutWidth_ = width; }

    // The text's size, rounded up to whole points: one line unwrapped when numberOfLines is 1,
    // otherwise wrapped to size.width (or to preferredMaxLayoutWidth when set).
    CGSize sizeThatFits(CGSize size) override;
    // Where the lines go inside `bounds`: their box, centred vertically.
    CGRect textRectForBounds(const CGRect& bounds, long limitedToNumberOfLines);
    // The lines as shown, with origins in the label's bounds coordinates.
    const TextLayoutResult& textLayout();
    const std::vector<TextLayoutLine>& lines() { return textLayout().lines; }
    // The shown lines joined with "\n" ("…" included): what a person reads.
    std::string visibleText();

    void drawRect(const CGRect& rect) override;

protected:
    UILabel() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    TextStyle baseStyle() const;
    TextLayout::Options layoutOptions(CGFloat width, CGFloat height, long lines) const;
    void invalidate();

    std::string text_;
    std::optional<NSAttributedString> attributedText_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    std::optional<UIColor> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
    bool adjustsFontSizeToFitWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
    CGFloat preferredMaxLayoutWidth_ = 0;
    std::optional<TextLayoutResult> layout_;
    CGSize layoutSize_;
};

} // namespace platform
