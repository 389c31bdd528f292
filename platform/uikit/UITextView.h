#pragma once

// A scrolling, multi-line text input. Editable by default; it becomes first responder when tapped
// or asked (and its delegate agrees), and typed text (UIKeyInput::insertText, "\n" included) goes
// through textView:shouldChangeTextInRange:replacementText: — the range in UTF-16 units at the end
// of the text — and, once added, textViewDidChange:. Text set in code tells the delegate nothing.
//
// The text shows in a label inside the view, inset by textContainerInset and 5 points of line
// padding on each side; the content size follows the text's height.

#include "platform/foundation/NSRange.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIScrollView.h"

#include <string>

namespace platform {

class UILabel;
class UITextView;

inline constexpr char UITextViewTextDidBeginEditingNotification[] = "UITextViewTextDidBeginEditingNotification";
inline constexpr char UITextViewTextDidEndEditingNotification[] = "UITextViewTextDidEndEditingNotification";
inline constexpr char UITextViewTextDidChangeNotification[] = "UITextViewTextDidChangeNotification";

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>& /*textView*/) { return true; }
    virtual void textViewDidBeginEditing(const std::shared_ptr<UITextView>& /*textView*/) { }
    virtual bool textViewShouldEndEditing(const std::shared_ptr<UITextView>& /*textView*/) { return true; }
    virtual void textViewDidEndEditing(const std::shared_ptr<UITextView>& /*textView*/) { }
    // textView:shouldChangeTextInRange:replacementText:
    virtual bool textView(const std::shared_ptr<UITextView>& /*textView*/, NSRange /*shouldChangeTextInRange*/,
        const std::string& /*replacementText*/)
    {
        return true;
    }
    virtual void textViewDidChange(const std::shared_ptr<UITextView>& /*textView*/) { }
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    static std::shared_ptr<UITextView> create(const CGRect& frame = CGRectZero);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const UIEdgeInsets& insets);
    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    // The delegate is the scroll view's delegate too.
    void setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate);
    bool isEditing() const { return editing_; }

    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    bool canBecomeFirstResponder() override;
    bool canResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void layoutSubviews() override;

    static constexpr CGFloat lineFragmentPadding = 5;

protected:
    UITextView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    bool replaceCharacters(NSRange range, const std::string& replacement);
    void updateDisplay();
    void postNotification(const char* name);

    std::string text_;
    UIFont font_ = UIFont::systemFontOfSize(12);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    bool editable_ = true;
    bool selectable_ = true;
    bool editing_ = false;
    UIEdgeInsets textContainerInset_ { 8, 0, 8, 0 };
    std::weak_ptr<UITextViewDelegate> delegate_;
    std::shared_ptr<UILabel> textLabel_;
};

} // namespace platform
