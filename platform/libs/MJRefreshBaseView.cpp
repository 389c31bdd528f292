#include "platform/libs/MJRefreshBaseView.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace platform {

void MJRefreshBaseView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(UIColor::clearColor());

    statusLabel_ = UILabel::create();
    statusLabel_->setFont(UIFont::boldSystemFontOfSize(13));
    statusLabel_->setTextColor(UIColor::rgb255(150, 150, 150));
    statusLabel_->setTextAlignment(NSTextAlignmentCenter);
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    addSubview(statusLabel_);

    activityView_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    addSubview(activityView_);
    setState(MJRefreshStateIdle);
}

MJRefreshBaseView::~MJRefreshBaseView() = default;

void MJRefreshBaseView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview)
{
    UIView::willMoveToSuperview(newSuperview);
    if (auto old = scrollView_.lock())
        old->removeScrollObserver(this);
    scrollView_.reset();
}

void MJRefreshBaseView::didMoveToSuperview()
{
    UIView::didMoveToSuperview();
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(superview());
    if (!scrollView)
        return;
    scrollView_ = scrollView;
    scrollView->addScrollObserver(std::shared_ptr<UIScrollViewDelegate>(sharedAs<MJRefreshBaseView>()));
    // Pulling must work on a list too short to scroll.
    scrollView->setAlwaysBounceVertical(true);
    placeInScrollView(*scrollView);
}

void MJRefreshBaseView::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGRect area = bounds();
    statusLabel_->setFrame(area);
    const CGSize spinner = activityView_->frame().size;
    const CGSize text = statusLabel_->sizeThatFits({ CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE });
    const CGFloat x = (area.size.width - text.width) / 2 - spinner.width - 10;
    activityView_->setFrame({ { x < 0 ? 0 : x, (area.size.height - spinner.height) / 2 }, spinner });
}

void MJRefreshBaseView::setState(MJRefreshState state)
{
    state_ = state;
    statusLabel_->setText(textForState(state));
    if (state == MJRefreshStateRefreshing)
        activityView_->startAnimating();
    else
        activityView_->stopAnimating();
    setNeedsLayout();
}

void MJRefreshBaseView::beginRefreshing()
{
    if (state_ == MJRefreshStateRefreshing)
        return;
    const auto self = sharedAs<MJRefreshBaseView>();
    setState(MJRefreshStateRefreshing);
    if (auto scrollView = scrollView_.lock())
        widenInset(*scrollView);
    scheduleSettle();
    // The action may end the refresh at once, or drop the scroll view and this strip with it.
    if (auto action = action_)
        action();
}

void MJRefreshBaseView::endRefreshing()
{
    if (state_ != MJRefreshStateRefreshing)
        return;
    const auto self = sharedAs<MJRefreshBaseView>();
    setState(MJRefreshStateIdle);
    if (auto scrollView = scrollView_.lock())
        narrowInset(*scrollView);
    scheduleSettle();
}

void MJRefreshBaseView::scheduleSettle()
{
    std::weak_ptr<MJRefreshBaseView> weak = sharedAs<MJRefreshBaseView>();
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        auto scrollView = self ? self->scrollView_.lock() : nullptr;
        if (!scrollView || scrollView->isDragging())
            return;
        if (auto offset = self->restingOffset(*scrollView))
            scrollView->setContentOffset(*offset, true);
    });
}

void MJRefreshBaseView::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView)
{
    placeInScrollView(*scrollView);
    if (isHidden()) {
        if (state_ == MJRefreshStatePulling)
            setState(MJRefreshStateIdle);
        return;
    }
    if (state_ == MJRefreshStateRefreshing)
        return;
    if (scrollView->isDragging()) {
        const bool pastThreshold = pulledDistance(*scrollView) >= frame().size.height;
        const MJRefreshState next = pastThreshold ? MJRefreshStatePulling : MJRefreshStateIdle;
        if (next != state_)
            setState(next);
    } else if (state_ == MJRefreshStatePulling) {
        beginRefreshing();
    }
}

void MJRefreshBaseView::scrollViewDidEndDragging(const std::shared_ptr<UIScrollView>&, bool)
{
    if (isHidden() || state_ != MJRefreshStatePulling)
        return;
    beginRefreshing();
}

} // namespace platform
