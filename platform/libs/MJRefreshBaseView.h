#pragma once

// What the pull-down header and the pull-up footer of a list share: a strip inside a scroll view,
// just outside one end of its content, that follows the person's drag. It is idle until the
// content is pulled past the strip's height, pulling while it stays there, and refreshing once the
// finger lifts there (or when told to begin): it then widens the scroll view's inset so the strip
// stays in sight, and calls its action once. Ending the refresh takes the inset back and lets the
// content settle. A status label shows the state's text, with a spinning indicator while
// refreshing.
//
// The strip hears the scroll view as one of its scroll observers (the delegate is the screen's);
// it lives while its scroll view holds it as a subview. Main thread only.

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class UIActivityIndicatorView;
class UILabel;

enum MJRefreshState {
    MJRefreshStateIdle,
    MJRefreshStatePulling,
    MJRefreshStateRefreshing,
};

class MJRefreshBaseView : public UIView, public UIScrollViewDelegate {
public:
    using Action = std::function<void()>;

    ~MJRefreshBaseView() override;

    MJRefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == MJRefreshStateRefreshing; }
    // Enters the refreshing state (when not in it already) and calls the action.
    void beginRefreshing();
    // Back to idle; the content settles without the strip. Harmless when not refreshing.
    void endRefreshing();
    void setRefreshingAction(Action action) { action_ = std::move(action); }

    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }
    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }

    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;
    void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
    void scrollViewDidEndDragging(const std::shared_ptr<UIScrollView>& scrollView, bool willDecelerate) override;

protected:
    MJRefreshBaseView() = default;
    void initWithFrame(const CGRect& frame) override;

    // The status text of a state.
    virtual std::string textForState(MJRefreshState state) const = 0;
    // Places the strip by the scroll view's content.
    virtual void placeInScrollView(UIScrollView& scrollView) = 0;
    // How far the content is pulled out at this strip's end (negative: not at all).
    virtual CGFloat pulledDistance(const UIScrollView& scrollView) const = 0;
    // Widens the inset to keep the strip in sight while refreshing; and takes it back.
    virtual void widenInset(UIScrollView& scrollView) = 0;
    virtual void narrowInset(UIScrollView& scrollView) = 0;
    // Where the content should come to rest for the state, when it is not there.
    virtual std::optional<CGPoint> restingOffset(const UIScrollView& scrollView) const = 0;

private:
    void setState(MJRefreshState state);
    // Moves the content to its resting offset on the next turn of the main run loop: a change of
    // state comes in the middle of the scroll view's own handling of a lifted finger, whose
    // settling this then replaces rather than races.
    void scheduleSettle();

    MJRefreshState state_ = MJRefreshStateIdle;
    Action action_;
    std::weak_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UILabel> statusLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
};

} // namespace platform
