#include "platform/uikit/UITextField.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/CodePoints.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITouch.h"

namespace platform {

std::shared_ptr<UITextField> UITextField::create(const CGRect& frame)
{
    std::shared_ptr<UITextField> field(new UITextField());
    field->initWithFrame(frame);
    return field;
}

void UITextField::initWithFrame(const CGRect& frame)
{
    UIControl::initWithFrame(frame);
    setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    displayLabel_ = UILabel::create();
    addSubview(displayLabel_);
    updateDisplay();
}

void UITextField::setText(const std::string& text)
{
    text_ = text;
    updateDisplay();
}

void UITextField::setPlaceholder(std::optional<std::string> placeholder)
{
    placeholder_ = std::move(placeholder);
    updateDisplay();
}

void UITextField::setFont(const UIFont& font)
{
    font_ = font;
    updateDisplay();
}

void UITextField::setTextColor(const UIColor& color)
{
    textColor_ = color;
    updateDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment alignment)
{
    textAlignment_ = alignment;
    updateDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style)
{
    borderStyle_ = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure)
{
    secureTextEntry_ = secure;
    updateDisplay();
}

void UITextField::updateDisplay()
{
    if (!displayLabel_)
        return;
    if (text_.empty()) {
        displayLabel_->setText(placeholder_.value_or(""));
        // The platform's placeholder grey.
        displayLabel_->setTextColor(UIColor::colorWithWhite(0.7, 1));
    } else if (secureTextEntry_) {
        std::string bullets;
        for (std::size_t i = 0, n = detail::codePointsOfUtf8(text_).size(); i < n; ++i)
            bullets += "\u2022";
        displayLabel_->setText(bullets);
        displayLabel_->setTextColor(textColor_);
    } else {
        displayLabel_->setText(text_);
        displayLabel_->setTextColor(textColor_);
    }
    displayLabel_->setFont(font_);
    displayLabel_->setTextAlignment(textAlignment_);
    displayLabel_->setLineBreakMode(editing_ ? NSLineBreakByClipping : NSLineBreakByTruncatingTail);
    setNeedsLayout();
}

CGRect UITextField::textRectForBounds(const CGRect& bounds) const
{
    switch (borderStyle_) {
    case UITextBorderStyleNone:
        return bounds;
    case UITextBorderStyleLine:
    case UITextBorderStyleBezel:
        return CGRectInset(bounds, 2, 2);
    case UITextBorderStyleRoundedRect:
        return CGRectInset(bounds, 7, 0);
    }
    return bounds;
}

void UITextField::layoutSubviews() { displayLabel_->setFrame(textRectForBounds(bounds())); }

void UITextField::drawRect(const CGRect&)
{
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || borderStyle_ == UITextBorderStyleNone)
        return;
    // Strokes are centred on the path: half a point in, so the whole line shows inside the bounds.
    const CGRect frame = CGRectInset(bounds(), 0.5, 0.5);
    switch (borderStyle_) {
    case UITextBorderStyleRoundedRect: {
        const auto path = UIBezierPath::bezierPathWithRoundedRect(frame, 5);
        CGContextSetFillColorWithColor(context, UIColor::whiteColor());
        path.fill();
        CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(0.8, 1));
        path.stroke();
        break;
    }
    case UITextBorderStyleLine:
        CGContextSetStrokeColorWithColor(context, UIColor::blackColor());
        CGContextStrokeRect(context, frame);
        break;
    case UITextBorderStyleBezel:
        CGContextSetStrokeColorWithColor(context, UIColor::grayColor());
        CGContextStrokeRect(context, frame);
        break;
    case UITextBorderStyleNone:
        break;
    }
}

bool UITextField::canBecomeFirstResponder()
{
    if (!isEnabled())
        return false;
    auto delegate = delegate_.lock();
    return !delegate || delegate->textFieldShouldBeginEditing(sharedAs<UITextField>());
}

bool UITextField::canResignFirstResponder()
{
    auto delegate = delegate_.lock();
    return !delegate || delegate->textFieldShouldEndEditing(sharedAs<UITextField>());
}

void UITextField::didBecomeFirstResponder()
{
    const auto self = sharedAs<UITextField>();
    editing_ = true;
    if (clearsOnBeginEditing_)
        text_.clear();
    updateDisplay();
    if (auto delegate = delegate_.lock())
        delegate->textFieldDidBeginEditing(self);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    postNotification(UITextFieldTextDidBeginEditingNotification);
}

void UITextField::didResignFirstResponder()
{
    const auto self = sharedAs<UITextField>();
    editing_ = false;
    updateDisplay();
    if (auto delegate = delegate_.lock())
        delegate->textFieldDidEndEditing(self);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    postNotification(UITextFieldTextDidEndEditingNotification);
}

void UITextField::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    const bool inside
        = isTracking() && !touches.empty() && isInsideForTracking(touches.front()->locationInView(sharedAs<UIView>()));
    UIControl::touchesEnded(touches, event);
    if (inside && !isFirstResponder())
        becomeFirstResponder();
}

bool UITextField::replaceCharacters(NSRange range, const std::string& replacement)
{
    const auto self = sharedAs<UITextField>();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textField(self, range, replacement))
        return false;
    auto replaced = NSString::stringByReplacingCharactersInRange(text_, range, replacement);
    if (!replaced)
        return false;
    text_ = std::move(*replaced);
    updateDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    postNotification(UITextFieldTextDidChangeNotification);
    return true;
}

void UITextField::insertText(const std::string& text)
{
    if (!editing_)
        return;
    const auto self = sharedAs<UITextField>();
    if (text == "\n") {
        auto delegate = delegate_.lock();
        const bool shouldReturn = !delegate || delegate->textFieldShouldReturn(self);
        if (shouldReturn && (allControlEvents() & UIControlEventEditingDidEndOnExit)) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            resignFirstResponder();
        }
        return;
    }
    replaceCharacters(NSMakeRange(NSString::length(text_), 0), text);
}

void UITextField::deleteBackward()
{
    if (!editing_ || text_.empty())
        return;
    const std::u32string chars = detail::codePointsOfUtf8(text_);
    const unsigned long last = chars.back() >= 0x10000 ? 2 : 1;
    const unsigned long length = NSString::length(text_);
    replaceCharacters(NSMakeRange(length - last, last), "");
}

void UITextField::clearButtonTapped()
{
    const auto self = sharedAs<UITextField>();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldClear(self))
        return;
    text_.clear();
    updateDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    postNotification(UITextFieldTextDidChangeNotification);
}

void UITextField::postNotification(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(name, sharedAs<UITextField>());
}

} // namespace platform
