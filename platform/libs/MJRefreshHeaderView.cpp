#include "platform/libs/MJRefreshHeaderView.h"

namespace platform {

std::shared_ptr<MJRefreshHeaderView> MJRefreshHeaderView::create()
{
    std::shared_ptr<MJRefreshHeaderView> view(new MJRefreshHeaderView());
    view->initWithFrame({ { 0, -height }, { 0, height } });
    return view;
}

std::string MJRefreshHeaderView::textForState(MJRefreshState state) const
{
    switch (state) {
    case MJRefreshStateIdle:
        return "下拉可以刷新";
    case MJRefreshStatePulling:
        return "松开立即刷新";
    case MJRefreshStateRefreshing:
        return "正在帮你刷新中...";
    }
    return {};
}

void MJRefreshHeaderView::placeInScrollView(UIScrollView& scrollView)
{
    const CGRect wanted { { 0, -height }, { scrollView.bounds().size.width, height } };
    if (frame() != wanted)
        setFrame(wanted);
}

CGFloat MJRefreshHeaderView::pulledDistance(const UIScrollView& scrollView) const
{
    return -(scrollView.contentOffset().y + scrollView.contentInset().top);
}

void MJRefreshHeaderView::widenInset(UIScrollView& scrollView)
{
    UIEdgeInsets insets = scrollView.contentInset();
    insets.top += height;
    scrollView.setContentInset(insets);
}

void MJRefreshHeaderView::narrowInset(UIScrollView& scrollView)
{
    UIEdgeInsets insets = scrollView.contentInset();
    insets.top -= height;
    scrollView.setContentInset(insets);
}

std::optional<CGPoint> MJRefreshHeaderView::restingOffset(const UIScrollView& scrollView) const
{
    // Judged by where the list comes to rest: an end that comes while the strip still slides in
    // turns the slide back.
    const CGPoint offset = scrollView.restingContentOffset();
    const CGFloat top = -scrollView.contentInset().top;
    // Refreshing shows the strip; otherwise only content pulled below the top goes back.
    if (isRefreshing() ? offset.y != top : offset.y < top)
        return CGPoint { offset.x, top };
    return std::nullopt;
}

} // namespace platform
