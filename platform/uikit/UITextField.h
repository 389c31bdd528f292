#pragma once

// A one-line text input. It becomes first responder when tapped or asked (and its delegate
// agrees); while it is, the window shows the keyboard and typed text (UIKeyInput::insertText, from
// a driver) goes through the delegate's textField:shouldChangeCharactersInRange:replacementString:
// — the range in UTF-16 units, at the end of the text, where the caret is kept — before it is
// added. The return key ("\n") asks textFieldShouldReturn and is never added.
//
// What shows is a label inside the field: the text (bullets when secure), or the placeholder in
// grey while the text is empty.

#include "platform/foundation/NSRange.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyInput.h"

#include <optional>
#include <string>

namespace platform {

class UILabel;
class UITextField;

inline constexpr char UITextFieldTextDidBeginEditingNotification[] = "UITextFieldTextDidBeginEditingNotification";
inline constexpr char UITextFieldTextDidEndEditingNotification[] = "UITextFieldTextDidEndEditingNotification";
inline constexpr char UITextFieldTextDidChangeNotification[] = "UITextFieldTextDidChangeNotification";

enum UIKeyboardType {
    UIKeyboardTypeDefault,
    UIKeyboardTypeASCIICapable,
    UIKeyboardTypeNumbersAndPunctuation,
    UIKeyboardTypeURL,
    UIKeyboardTypeNumberPad,
    UIKeyboardTypePhonePad,
    UIKeyboardTypeNamePhonePad,
    UIKeyboardTypeEmailAddress,
    UIKeyboardTypeDecimalPad,
};

enum UIReturnKeyType {
    UIReturnKeyDefault,
    UIReturnKeyGo,
    UIReturnKeyGoogle,
    UIReturnKeyJoin,
    UIReturnKeyNext,
    UIReturnKeyRoute,
    UIReturnKeySearch,
    UIReturnKeySend,
    UIReturnKeyYahoo,
    UIReturnKeyDone,
    UIReturnKeyEmergencyCall,
};

enum UITextFieldViewMode {
    UITextFieldViewModeNever,
    UITextFieldViewModeWhileEditing,
    UITextFieldViewModeUnlessEditing,
    UITextFieldViewModeAlways,
};

enum UITextBorderStyle {
    UITextBorderStyleNone,
    UITextBorderStyleLine,
    UITextBorderStyleBezel,
    UITextBorderStyleRoundedRect,
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>& /*textField*/) { return true; }
    virtual void textFieldDidBeginEditing(const std::shared_ptr<UITextField>& /*textField*/) { }
    virtual bool textFieldShouldEndEditing(const std::shared_ptr<UITextField>& /*textField*/) { return true; }
    virtual void textFieldDidEndEditing(const std::shared_ptr<UITextField>& /*textField*/) { }
    // textField:shouldChangeCharactersInRange:replacementString:
    virtual bool textField(const std::shared_ptr<UITextField>& /*textField*/, NSRange /*shouldChangeCharactersInRange*/,
        const std::string& /*replacementString*/)
    {
        return true;
    }
    virtual bool textFieldShouldClear(const std::shared_ptr<UITextField>& /*textField*/) { return true; }
    virtual bool textFieldShouldReturn(const std::shared_ptr<UITextField>& /*textField*/) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    static std::shared_ptr<UITextField> create(const CGRect& frame = CGRectZero);

    const std::string& text() const { return text_; }
    // Set in code: no delegate question and no editing-changed event, as on the platform.
    void setText(const std::string& text);
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure);
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }
    bool isEditing() const { return editing_; }

    // The clear button's tap: empties the text when the delegate agrees.
    void clearButtonTapped();

    // What the field shows: its text, bullets for secure entry, or the placeholder.
    const std::shared_ptr<UILabel>& displayLabel() const { return displayLabel_; }
    CGRect textRectForBounds(const CGRect& bounds) const;

    // UIKeyInput: only while editing (first responder).
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    bool canBecomeFirstResponder() override;
    bool canResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    // A tap puts the field into editing.
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void layoutSubviews() override;
    // The border its style asks for: a thin grey rounded frame, a black line, or a grey bezel.
    void drawRect(const CGRect& rect) override;

protected:
    UITextField() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    // Asks the delegate, then replaces the UTF-16 range with `replacement`.
    bool replaceCharacters(NSRange range, const std::string& replacement);
    void updateDisplay();
    void postNotification(const char* name);

    std::string text_;
    std::optional<std::string> placeholder_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    bool secureTextEntry_ = false;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewModeNever;
    bool clearsOnBeginEditing_ = false;
    bool editing_ = false;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    std::shared_ptr<UILabel> displayLabel_;
};

} // namespace platform
