#include "platform/uikit/UITextView.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/CodePoints.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UITextView> UITextView::create(const CGRect& frame)
{
    std::shared_ptr<UITextView> view(new UITextView());
    view->initWithFrame(frame);
    return view;
}

void UITextView::initWithFrame(const CGRect& frame)
{
    UIScrollView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    textLabel_ = UILabel::create();
    textLabel_->setNumberOfLines(0);
    textLabel_->setLineBreakMode(NSLineBreakByWordWrapping);
    addSubview(textLabel_);
    updateDisplay();
}

void UITextView::setText(const std::string& text)
{
    text_ = text;
    updateDisplay();
}

void UITextView::setFont(const UIFont& font)
{
    font_ = font;
    updateDisplay();
}

void UITextView::setTextColor(const UIColor& color)
{
    textColor_ = color;
    updateDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment)
{
    textAlignment_ = alignment;
    updateDisplay();
}

void UITextView::setEditable(bool editable)
{
    editable_ = editable;
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& insets)
{
    textContainerInset_ = insets;
    setNeedsLayout();
}

void UITextView::setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate)
{
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

void UITextView::updateDisplay()
{
    if (!textLabel_)
        return;
    textLabel_->setText(text_);
    textLabel_->setFont(font_);
    textLabel_->setTextColor(textColor_);
    textLabel_->setTextAlignment(textAlignment_);
    setNeedsLayout();
}

void UITextView::layoutSubviews()
{
    const CGFloat width = std::max<CGFloat>(0,
        bounds().size.width - textContainerInset_.left - textContainerInset_.right - 2 * lineFragmentPadding);
    const CGSize textSize = textLabel_->sizeThatFits({ width, CGFLOAT_MAX_VALUE });
    textLabel_->setFrame(CGRectMake(textContainerInset_.left + lineFragmentPadding, textContainerInset_.top, width,
        std::max(textSize.height, font_.lineHeight())));
    setContentSize({ bounds().size.width,
        textContainerInset_.top + std::max(textSize.height, font_.lineHeight()) + textContainerInset_.bottom });
}

bool UITextView::canBecomeFirstResponder()
{
    if (!editable_)
        return false;
    auto delegate = delegate_.lock();
    return !delegate || delegate->textViewShouldBeginEditing(sharedAs<UITextView>());
}

bool UITextView::canResignFirstResponder()
{
    auto delegate = delegate_.lock();
    return !delegate || delegate->textViewShouldEndEditing(sharedAs<UITextView>());
}

void UITextView::didBecomeFirstResponder()
{
    const auto self = sharedAs<UITextView>();
    editing_ = true;
    if (auto delegate = delegate_.lock())
        delegate->textViewDidBeginEditing(self);
    postNotification(UITextViewTextDidBeginEditingNotification);
}

void UITextView::didResignFirstResponder()
{
    const auto self = sharedAs<UITextView>();
    editing_ = false;
    if (auto delegate = delegate_.lock())
        delegate->textViewDidEndEditing(self);
    postNotification(UITextViewTextDidEndEditingNotification);
}

void UITextView::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (editable_ && !isFirstResponder()) {
        becomeFirstResponder();
        return;
    }
    UIScrollView::touchesEnded(touches, event);
}

bool UITextView::replaceCharacters(NSRange range, const std::string& replacement)
{
    const auto self = sharedAs<UITextView>();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textView(self, range, replacement))
        return false;
    auto replaced = NSString::stringByReplacingCharactersInRange(text_, range, replacement);
    if (!replaced)
        return false;
    text_ = std::move(*replaced);
    updateDisplay();
    if (auto delegate = delegate_.lock())
        delegate->textViewDidChange(self);
    postNotification(UITextViewTextDidChangeNotification);
    return true;
}

void UITextView::insertText(const std::string& text)
{
    if (!editing_)
        return;
    replaceCharacters(NSMakeRange(NSString::length(text_), 0), text);
}

void UITextView::deleteBackward()
{
    if (!editing_ || text_.empty())
        return;
    const std::u32string chars = detail::codePointsOfUtf8(text_);
    const unsigned long last = chars.back() >= 0x10000 ? 2 : 1;
    replaceCharacters(NSMakeRange(NSString::length(text_) - last, last), "");
}

void UITextView::postNotification(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(name, sharedAs<UITextView>());
}

} // namespace platform
