#include "platform/libs/UIScrollViewMJRefresh.h"

namespace platform::UIScrollViewMJRefresh {

namespace {

template <class Strip>
std::shared_ptr<Strip> findStrip(const std::shared_ptr<UIScrollView>& scrollView)
{
    if (!scrollView)
        return nullptr;
    for (const auto& subview : scrollView->subviews()) {
        if (auto strip = std::dynamic_pointer_cast<Strip>(subview))
            return strip;
    }
    return nullptr;
}

template <class Strip>
void addStrip(const std::shared_ptr<UIScrollView>& scrollView, std::function<void()> callback)
{
    if (!scrollView)
        return;
    if (auto old = findStrip<Strip>(scrollView))
        old->removeFromSuperview();
    auto strip = Strip::create();
    strip->setRefreshingAction(std::move(callback));
    scrollView->addSubview(strip);
}

} // namespace

void addHeaderWithCallback(const std::shared_ptr<UIScrollView>& scrollView, std::function<void()> callback)
{
    addStrip<MJRefreshHeaderView>(scrollView, std::move(callback));
}

void headerBeginRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    if (auto strip = header(scrollView))
        strip->beginRefreshing();
}

void headerEndRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    if (auto strip = header(scrollView))
        strip->endRefreshing();
}

bool isHeaderRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    auto strip = header(scrollView);
    return strip && strip->isRefreshing();
}

void addFooterWithCallback(const std::shared_ptr<UIScrollView>& scrollView, std::function<void()> callback)
{
    addStrip<MJRefreshFooterView>(scrollView, std::move(callback));
}

void footerBeginRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    if (auto strip = footer(scrollView); strip && !strip->isHidden())
        strip->beginRefreshing();
}

void footerEndRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    if (auto strip = footer(scrollView))
        strip->endRefreshing();
}

bool isFooterRefreshing(const std::shared_ptr<UIScrollView>& scrollView)
{
    auto strip = footer(scrollView);
    return strip && strip->isRefreshing();
}

void setFooterHidden(const std::shared_ptr<UIScrollView>& scrollView, bool hidden)
{
    auto strip = footer(scrollView);
    if (!strip)
        return;
    if (hidden)
        strip->endRefreshing();
    strip->setHidden(hidden);
}

bool isFooterHidden(const std::shared_ptr<UIScrollView>& scrollView)
{
    auto strip = footer(scrollView);
    return !strip || strip->isHidden();
}

std::shared_ptr<MJRefreshHeaderView> header(const std::shared_ptr<UIScrollView>& scrollView)
{
    return findStrip<MJRefreshHeaderView>(scrollView);
}

std::shared_ptr<MJRefreshFooterView> footer(const std::shared_ptr<UIScrollView>& scrollView)
{
    return findStrip<MJRefreshFooterView>(scrollView);
}

} // namespace platform::UIScrollViewMJRefresh
