#include "platform/uikit/UILabel.h"

#include "platform/uikit/CGContext.h"

#include <cmath>

namespace platform {

std::shared_ptr<UILabel> UILabel::create(const CGRect& frame)
{
    std::shared_ptr<UILabel> label(new UILabel());
    label->initWithFrame(frame);
    return label;
}

void UILabel::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
}

void UILabel::invalidate()
{
    layout_.reset();
    setNeedsDisplay();
}

void UILabel::setText(const std::string& text)
{
    text_ = text;
    attributedText_.reset();
    invalidate();
}

void UILabel::setAttributedText(std::optional<NSAttributedString> attributedText)
{
    attributedText_ = std::move(attributedText);
    text_ = attributedText_ ? attributedText_->string() : std::string();
    invalidate();
}

void UILabel::setFont(const UIFont& font)
{
    font_ = font;
    invalidate();
}

void UILabel::setTextColor(const UIColor& color)
{
    textColor_ = color;
    invalidate();
}

void UILabel::setHighlightedTextColor(std::optional<UIColor> color)
{
    highlightedTextColor_ = color;
    invalidate();
}

void UILabel::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    invalidate();
}

void UILabel::setEnabled(bool enabled)
{
    enabled_ = enabled;
    invalidate();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    textAlignment_ = alignment;
    invalidate();
}

void UILabel::setNumberOfLines(long lines)
{
    numberOfLines_ = lines < 0 ? 0 : lines;
    invalidate();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    lineBreakMode_ = mode;
    invalidate();
}

TextStyle UILabel::baseStyle() const
{
    UIColor color = textColor_;
    if (highlighted_ && highlightedTextColor_)
        color = *highlightedTextColor_;
    else if (!enabled_)
        color = textColor_.colorWithAlphaComponent(textColor_.alpha() * 0.44);
    return { font_, color };
}

TextLayout::Options UILabel::layoutOptions(CGFloat width, CGFloat height, long lines) const
{
    TextLayout::Options options;
    options.width = width > 0 ? width : CGFLOAT_MAX_VALUE;
    options.height = height > 0 ? height : CGFLOAT_MAX_VALUE;
    options.maximumNumberOfLines = lines;
    options.lineBreakMode = lineBreakMode_;
    // One line never wraps: it is cut as the line-break mode says; several lines wrap by words
    // (or characters in character-wrapping mode).
    options.wraps
        = lines != 1 || lineBreakMode_ == NSLineBreakByWordWrapping || lineBreakMode_ == NSLineBreakByCharWrapping;
    options.alignment = textAlignment_ == NSTextAlignmentCenter ? NSTextAlignmentCenter
        : textAlignment_ == NSTextAlignmentRight                ? NSTextAlignmentRight
                                                                : NSTextAlignmentLeft;
    if (attributedText_ && attributedText_->length() > 0) {
        if (auto paragraph = attributedText_->attributesAtIndex(0).paragraphStyle)
            options.lineSpacing = paragraph->lineSpacing;
    }
    return options;
}

CGSize UILabel::sizeThatFits(CGSize size)
{
    if (text_.empty())
        return CGSizeZero;
    CGFloat width = numberOfLines_ == 1 ? CGFLOAT_MAX_VALUE : size.width;
    if (numberOfLines_ != 1 && preferredMaxLayoutWidth_ > 0)
        width = preferredMaxLayoutWidth_;
    TextLayout::Options options = layoutOptions(width, 0, numberOfLines_);
    options.lineBreakMode = NSLineBreakByWordWrapping;
    options.wraps = numberOfLines_ != 1;
    const TextLayoutResult layout = attributedText_ ? TextLayout::layout(*attributedText_, baseStyle(), options)
                                                    : TextLayout::layout(text_, baseStyle(), options);
    return { std::ceil(layout.size.width), std::ceil(layout.size.height) };
}

const TextLayoutResult& UILabel::textLayout()
{
    const CGSize size = bounds().size;
    if (layout_ && layoutSize_ == size)
        return *layout_;
    TextLayout::Options options = layoutOptions(size.width, size.height, numberOfLines_);
    if (size.width <= 0)
        options.width = 0.0001;
    TextLayoutResult layout = attributedText_ ? TextLayout::layout(*attributedText_, baseStyle(), options)
                                              : TextLayout::layout(text_, baseStyle(), options);
    const CGFloat top = (size.height - layout.size.height) / 2;
    for (TextLayoutLine& line : layout.lines)
        line.origin.y += top;
    layout_ = std::move(layout);
    layoutSize_ = size;
    return *layout_;
}

CGRect UILabel::textRectForBounds(const CGRect& bounds, long limitedToNumberOfLines)
{
    TextLayout::Options options = layoutOptions(bounds.size.width, bounds.size.height, limitedToNumberOfLines);
    const TextLayoutResult layout = attributedText_ ? TextLayout::layout(*attributedText_, baseStyle(), options)
                                                    : TextLayout::layout(text_, baseStyle(), options);
    const CGSize size { std::ceil(layout.size.width), std::ceil(layout.size.height) };
    return { { bounds.origin.x, bounds.origin.y + (bounds.size.height - size.height) / 2 }, size };
}

std::string UILabel::visibleText()
{
    std::string out;
    for (const TextLayoutLine& line : lines()) {
        if (!out.empty())
            out += "\n";
        out += line.text;
    }
    return out;
}

void UILabel::drawRect(const CGRect& rect)
{
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty())
        return;
    context->target().append(DrawText { rect, bounds(), textLayout() });
}

} // namespace platform
