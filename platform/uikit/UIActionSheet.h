#pragma once

// A sheet of choices that rises from the bottom of a window over the dimmed screen: an optional
// title, then the buttons. Buttons are numbered as the platform numbers them: created with titles,
// the destructive button is 0, the other titles follow and the cancel button comes last;
// addButtonWithTitle appends, and the cancel and destructive indexes may be set afterwards. The
// cancel button stands apart at the bottom.
//
// Sheets on screen are owned by the platform until they are dismissed, or until the process of the
// application that showed them ends (they leave without a word to their delegates, since nothing
// of that application runs any more); the delegate is held weakly. A person's choice (a tap on the sheet's button, or
// clickButtonAtIndex for a driver) tells the delegate actionSheetClickedButtonAtIndex and then dismisses the sheet
// (willDismiss, the sheet leaves, didDismiss); a tap on the dimmed area outside chooses the cancel button when there is
// one. Main thread only.

#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Process;
class UIActionSheet;
class UIButton;
class UIDimmingView;
class UILabel;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& /*actionSheet*/,
        long /*buttonIndex*/)
    {
    }
    virtual void willPresentActionSheet(const std::shared_ptr<UIActionSheet>& /*actionSheet*/) { }
    virtual void didPresentActionSheet(const std::shared_ptr<UIActionSheet>& /*actionSheet*/) { }
    virtual void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& /*actionSheet*/,
        long /*buttonIndex*/)
    {
    }
    virtual void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& /*actionSheet*/,
        long /*buttonIndex*/)
    {
    }
};

enum UIActionSheetStyle {
    UIActionSheetStyleAutomatic = -1,
    UIActionSheetStyleDefault = 0,
    UIActionSheetStyleBlackTranslucent = 2,
    UIActionSheetStyleBlackOpaque = 1,
};

class UIActionSheet : public UIView {
public:
    // initWithTitle:delegate:cancelButtonTitle:destructiveButtonTitle:otherButtonTitles:
    static std::shared_ptr<UIActionSheet> create(std::optional<std::string> title,
        std::weak_ptr<UIActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    // Recorded.
    UIActionSheetStyle actionSheetStyle() const { return actionSheetStyle_; }
    void setActionSheetStyle(UIActionSheetStyle style) { actionSheetStyle_ = style; }

    long addButtonWithTitle(const std::string& title);
    std::optional<std::string> buttonTitleAtIndex(long buttonIndex) const;
    long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
    // -1 when there is none.
    long cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(long index);
    long destructiveButtonIndex() const { return destructiveButtonIndex_; }
    void setDestructiveButtonIndex(long index);
    long firstOtherButtonIndex() const;
    bool isVisible() const { return dimming_ != nullptr; }

    // In the view's window (nothing shows for a view in no window).
    void showInView(const std::shared_ptr<UIView>& view);
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
    // A person's choice (ignored unless the sheet is on screen).
    void clickButtonAtIndex(long buttonIndex);

    // The sheets on screen, the one shown last at the end.
    static std::vector<std::shared_ptr<UIActionSheet>> visibleSheets();
    static void resetForTesting();

    // The sheet's buttons, in button-index order, while it shows.
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }

protected:
    UIActionSheet() = default;

private:
    void build(const CGRect& area);
    // Leaves the screen and the platform's list, and lets go of the dimmed layer, which holds the
    // sheet in turn.
    void takeOffScreen();
    static void dismissSheetsOf(Process& process);

    std::optional<std::string> title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    UIActionSheetStyle actionSheetStyle_ = UIActionSheetStyleAutomatic;
    std::vector<std::string> buttonTitles_;
    long cancelButtonIndex_ = -1;
    long destructiveButtonIndex_ = -1;
    std::shared_ptr<UIDimmingView> dimming_;
    // The application that showed the sheet (none outside any application).
    std::weak_ptr<Process> owner_;
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
};

} // namespace platform
