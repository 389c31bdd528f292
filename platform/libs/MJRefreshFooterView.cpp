#include "platform/libs/MJRefreshFooterView.h"

#include <algorithm>

namespace platform {

std::shared_ptr<MJRefreshFooterView> MJRefreshFooterView::create()
{
    std::shared_ptr<MJRefreshFooterView> view(new MJRefreshFooterView());
    view->initWithFrame({ { 0, 0 }, { 0, height } });
    return view;
}

std::string MJRefreshFooterView::textForState(MJRefreshState state) const
{
    switch (state) {
    case MJRefreshStateIdle:
        return "上拉可以加载更多数据";
    case MJRefreshStatePulling:
        return "松开立即加载更多数据";
    case MJRefreshStateRefreshing:
        return "正在帮你加载中...";
    }
    return {};
}

CGFloat MJRefreshFooterView::visibleHeight(const UIScrollView& scrollView) const
{
    const UIEdgeInsets insets = scrollView.contentInset();
    return scrollView.bounds().size.height - insets.top - (insets.bottom - addedInset_);
}

void MJRefreshFooterView::placeInScrollView(UIScrollView& scrollView)
{
    const CGFloat y = std::max(scrollView.contentSize().height, visibleHeight(scrollView));
    const CGRect wanted { { 0, y }, { scrollView.bounds().size.width, height } };
    if (frame() != wanted)
        setFrame(wanted);
}

CGFloat MJRefreshFooterView::pulledDistance(const UIScrollView& scrollView) const
{
    return scrollView.contentOffset().y - scrollView.maximumContentOffset().y;
}

void MJRefreshFooterView::widenInset(UIScrollView& scrollView)
{
    placeInScrollView(scrollView);
    // Enough room below the content for the strip, also when the content is shorter than the view.
    addedInset_ = height + std::max<CGFloat>(0, visibleHeight(scrollView) - scrollView.contentSize().height);
    UIEdgeInsets insets = scrollView.contentInset();
    insets.bottom += addedInset_;
    scrollView.setContentInset(insets);
}

void MJRefreshFooterView::narrowInset(UIScrollView& scrollView)
{
    UIEdgeInsets insets = scrollView.contentInset();
    insets.bottom -= addedInset_;
    addedInset_ = 0;
    scrollView.setContentInset(insets);
    placeInScrollView(scrollView);
}

std::optional<CGPoint> MJRefreshFooterView::restingOffset(const UIScrollView& scrollView) const
{
    // Judged by where the list comes to rest, as the header's.
    const CGPoint offset = scrollView.restingContentOffset();
    const CGFloat bottom = scrollView.maximumContentOffset().y;
    // Loading shows the strip; otherwise only content pulled past its end goes back.
    if (isRefreshing() ? offset.y != bottom : offset.y > bottom)
        return CGPoint { offset.x, bottom };
    return std::nullopt;
}

} // namespace platform
