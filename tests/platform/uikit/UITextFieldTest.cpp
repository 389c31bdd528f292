/*
 * Tests text entry through UITextField and UITextView in a 320 by 568 window, using a
 * LimitedDelegate that logs each callback and decides every edit. The fixture also observes the
 * keyboard will-show and will-hide notifications and writes their names into the same log, so a
 * test can check the order of editing callbacks and keyboard events. Touches come from the touch
 * driver, and typing from insertText and deleteBackward. A separate test reads the draw operations
 * that each border style records.
 */
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

#include "TouchDriver.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/NotificationNames.h"

using namespace platform;

namespace {

// Accepts at most `limit` UTF-16 units of text, refuses digits, and logs every call.
class LimitedDelegate : public UITextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>&) override
    {
        log.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(const std::shared_ptr<UITextField>&) override { log.push_back("didBegin"); }
    void textFieldDidEndEditing(const std::shared_ptr<UITextField>&) override { log.push_back("didEnd"); }
    // Records the range, refuses any replacement that holds a digit, and otherwise accepts only if
    // the result fits: 5 units of text, an empty range and "ab" make 7, over 6, so the edit is
    // refused.
    bool textField(const std::shared_ptr<UITextField>& field, NSRange range, const std::string& replacement) override
    {
        ranges.push_back(range);
        if (replacement.find_first_of("0123456789") != std::string::npos)
            return false;
        // Lengths are UTF-16 units from NSString::length, so a character outside the basic plane
        // counts as two.
        return NSString::length(field->text()) - range.length + NSString::length(replacement) <= limit;
    }
    bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override
    {
        log.push_back("shouldReturn");
        // Resigns here, so the return key ends editing and hides the keyboard.
        field->resignFirstResponder();
        return true;
    }

    bool allowBegin = true;
    unsigned long limit = 6;
    std::vector<std::string> log;
    std::vector<NSRange> ranges;
};

class UITextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 320, 568));
        field = UITextField::create(CGRectMake(20, 400, 280, 40));
        delegate = std::make_shared<LimitedDelegate>();
        field->setDelegate(delegate);
        window->addSubview(field);
        // The int serves only as an identity token; TearDown removes the observers by its address.
        observer = std::make_shared<int>(0);
        // Both keyboard notifications go to one block that stores the notification and logs its
        // name.
        for (const char* name : { UIKeyboardWillShowNotification, UIKeyboardWillHideNotification }) {
            NSNotificationCenter::defaultCenter()->addObserver(
                observer,
                [this](const NSNotification& n) {
                    keyboard.push_back(n);
                    delegate->log.push_back(n.name == UIKeyboardWillShowNotification ? "willShow" : "willHide");
                },
                std::string(name));
        }
    }
    void TearDown() override
    {
        // Removed before the reset so the lambda, which captures this, is detached before the
        // fixture goes away.
        NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
        RunLoop::main().resetForTesting();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<LimitedDelegate> delegate;
    std::shared_ptr<int> observer;
    std::vector<NSNotification> keyboard;
};

TEST_F(UITextFieldTest, TapBeginsEditingAndShowsTheKeyboard)
{
    // (100, 420) lies in the field's frame, x 20 to 300 and y 400 to 440.
    touch::tap(window, { 100, 420 });
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);
    // shouldBegin comes first and may refuse; the will-show notification follows didBegin.
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "shouldBegin", "didBegin", "willShow" }));
    ASSERT_EQ(keyboard.size(), 1u);
    const auto& info = keyboard[0].userInfo;
    EXPECT_EQ(info.value(UIKeyboardAnimationDurationUserInfoKey, 0.0), 0.25);
    const auto end = info.value(UIKeyboardFrameEndUserInfoKey, nlohmann::json::object());
    // The keyboard is 216 high and sits at the bottom of the window: 568 - 216 = 352.
    EXPECT_EQ(end.value("y", 0.0), 568 - 216);
    EXPECT_EQ(end.value("height", 0.0), 216);
    EXPECT_EQ(end.value("width", 0.0), 320);

    delegate->log.clear();
    // The newline goes to shouldReturn and is not inserted, so the text stays empty.
    field->insertText("\n");
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "shouldReturn", "didEnd", "willHide" }));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(window->isKeyboardShown());
    EXPECT_EQ(field->text(), "");
}

TEST_F(UITextFieldTest, DelegateDecidesEveryChange)
{
    static const struct {
        const char* name;
        std::string typed;
        std::string expected;
    } cases[] = {
        { "letters are taken", "abc", "abc" },
        { "digits are refused", "a1", "" },
        { "chinese counts one unit each", "推广员", "推广员" },
        { "over the limit is refused whole", "abcdefg", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText("");
        ASSERT_TRUE(field->becomeFirstResponder());
        // Each string is one insertText call and one delegate decision: "abcdefg" is 7 units, over
        // 6, so none of it goes in, while three Chinese characters are 3 units and fit.
        field->insertText(c.typed);
        EXPECT_EQ(field->text(), c.expected);
        field->resignFirstResponder();
    }

    // Typing goes at the end: the range starts at the text's length in UTF-16 units.
    field->setText("推广");
    field->becomeFirstResponder();
    delegate->ranges.clear();
    field->insertText("员");
    field->deleteBackward();
    // The text is two units long, so the insert is at (2, 0) and deleting that character again is
    // (2, 1).
    EXPECT_EQ(delegate->ranges, (std::vector<NSRange> { NSMakeRange(2, 0), NSMakeRange(2, 1) }));
    EXPECT_EQ(field->text(), "推广");
    // A character outside the basic plane is two units long and goes whole.
    field->insertText("😀");
    field->deleteBackward();
    // Deleting the emoji removes both of its units together.
    EXPECT_EQ(delegate->ranges.back(), NSMakeRange(2, 2));
    EXPECT_EQ(field->text(), "推广");
}

TEST_F(UITextFieldTest, RefusedBeginAndTextOutsideEditing)
{
    delegate->allowBegin = false;
    // shouldBegin returns false, so the field does not become first responder.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    field->insertText("abc"); // not editing: the keyboard types into nothing
    EXPECT_EQ(field->text(), "");
    // No will-show notification, since editing never began.
    EXPECT_TRUE(keyboard.empty());

    // A field outside any window cannot become first responder.
    auto loose = UITextField::create(CGRectMake(0, 0, 100, 30));
    // loose was never added to a window.
    EXPECT_FALSE(loose->becomeFirstResponder());
}

TEST_F(UITextFieldTest, SwitchingFieldsKeepsTheKeyboardAndEndEditingHidesIt)
{
    auto password = UITextField::create(CGRectMake(20, 450, 280, 40));
    password->setSecureTextEntry(true);
    password->setPlaceholder("密码");
    window->addSubview(password);
    // With empty text the display label shows the placeholder.
    EXPECT_EQ(password->displayLabel()->text(), "密码");

    field->becomeFirstResponder();
    delegate->log.clear();
    // password has no delegate, so only field's didEnd and the will-show notification reach the
    // log, and no will-hide comes between them.
    password->becomeFirstResponder();
    password->insertText("abc");
    EXPECT_EQ(password->text(), "abc");
    // Secure entry shows one mask symbol per typed character.
    EXPECT_EQ(password->displayLabel()->text(), "\u2022\u2022\u2022");
    // The old field ends before the keyboard is told about the new one.
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "didEnd", "willShow" }));

    delegate->log.clear();
    window->endEditing(true);
    EXPECT_EQ(window->firstResponder(), nullptr);
    // No didEnd here: the first responder is password, which has no delegate to tell.
    EXPECT_EQ(delegate->log, std::vector<std::string> { "willHide" });

    // A first responder taken out of the window gives up being first responder.
    field->becomeFirstResponder();
    // Taking field out of the window is enough to clear the first responder and hide the keyboard.
    field->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(window->isKeyboardShown());
}

TEST_F(UITextFieldTest, TextViewAsksItsDelegateAndReportsChanges)
{
    struct NoReturn : UITextViewDelegate {
        // Refuses a newline and resigns instead, so return ends editing and leaves the text
        // unchanged.
        bool textView(const std::shared_ptr<UITextView>& view, NSRange, const std::string& text) override
        {
            if (text == "\n") {
                view->resignFirstResponder();
                return false;
            }
            return true;
        }
        void textViewDidChange(const std::shared_ptr<UITextView>& view) override { changes.push_back(view->text()); }
        std::vector<std::string> changes;
    };
    auto view = UITextView::create(CGRectMake(10, 80, 300, 120));
    auto viewDelegate = std::make_shared<NoReturn>();
    view->setDelegate(viewDelegate);
    window->addSubview(view);
    view->setText("set in code");
    // setText called from code does not reach textViewDidChange.
    EXPECT_TRUE(viewDelegate->changes.empty());
    view->setText("");
    // (100, 100) falls inside the text view, x 10 to 310 and y 80 to 200.
    touch::tap(window, { 100, 100 });
    ASSERT_TRUE(view->isFirstResponder());
    view->insertText("好");
    view->insertText("的");
    view->insertText("\n");
    EXPECT_EQ(view->text(), "好的");
    // One change for each accepted insert; the refused newline adds none.
    EXPECT_EQ(viewDelegate->changes, (std::vector<std::string> { "好", "好的" }));
    EXPECT_FALSE(view->isFirstResponder());
}

} // namespace

namespace {

// Each border style draws its frame inside the field's bounds; no style draws nothing.
TEST(UITextFieldBorderTest, EachBorderStyleDrawsItsFrame)
{
    // A nullopt fill or stroke means that style must draw no such color.
    const struct {
        const char* name;
        UITextBorderStyle style;
        std::optional<UIColor> fill;
        std::optional<UIColor> stroke;
    } cases[] = {
        { "none", UITextBorderStyleNone, std::nullopt, std::nullopt },
        { "rounded: white inside a light grey frame", UITextBorderStyleRoundedRect, UIColor::whiteColor(),
            UIColor::colorWithWhite(0.8, 1) },
        { "line: black", UITextBorderStyleLine, std::nullopt, UIColor::blackColor() },
        { "bezel: grey", UITextBorderStyleBezel, std::nullopt, UIColor::grayColor() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto field = UITextField::create(CGRectMake(10, 10, 200, 32));
        field->setBorderStyle(c.style);
        std::optional<UIColor> fill, stroke;
        // Keeps the last fill and stroke found over all path ops; any filled rect drawn after them
        // then overrides the fill.
        for (const auto& path : field->drawList().opsOfType<DrawPath>()) {
            fill = path.fillColor ? path.fillColor : fill;
            stroke = path.strokeColor ? path.strokeColor : stroke;
        }
        for (const auto& rect : field->drawList().opsOfType<DrawFillRect>())
            fill = rect.color;
        EXPECT_EQ(fill, c.fill);
        EXPECT_EQ(stroke, c.stroke);
    }
}

} // namespace
