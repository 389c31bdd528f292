#pragma once

// Pull-down refresh and pull-up loading on scroll views and tables (a category of UIScrollView):
// the header and footer strips are subviews of the scroll view (MJRefreshHeaderView,
// MJRefreshFooterView), found there by these functions. An action given as target and member
// function holds its target weakly, as target-action does; a block holds what it captures.
//
//   UIScrollViewMJRefresh::addHeaderWithTarget(tableView, self, &MsgListTableVC::headerRereshing);
//   ...
//   UIScrollViewMJRefresh::headerEndRefreshing(tableView);

#include "platform/dispatch/WeakCallback.h"
#include "platform/libs/MJRefreshFooterView.h"
#include "platform/libs/MJRefreshHeaderView.h"

#include <functional>
#include <memory>

namespace platform {

namespace UIScrollViewMJRefresh {

// Adding a header or footer replaces the one the scroll view had.
void addHeaderWithCallback(const std::shared_ptr<UIScrollView>& scrollView, std::function<void()> callback);
template <class T>
void addHeaderWithTarget(const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<T>& target,
    void (T::*action)())
{
    addHeaderWithCallback(scrollView, bindWeak(target, action));
}
void headerBeginRefreshing(const std::shared_ptr<UIScrollView>& scrollView);
void headerEndRefreshing(const std::shared_ptr<UIScrollView>& scrollView);
bool isHeaderRefreshing(const std::shared_ptr<UIScrollView>& scrollView);

void addFooterWithCallback(const std::shared_ptr<UIScrollView>& scrollView, std::function<void()> callback);
template <class T>
void addFooterWithTarget(const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<T>& target,
    void (T::*action)())
{
    addFooterWithCallback(scrollView, bindWeak(target, action));
}
void footerBeginRefreshing(const std::shared_ptr<UIScrollView>& scrollView);
void footerEndRefreshing(const std::shared_ptr<UIScrollView>& scrollView);
bool isFooterRefreshing(const std::shared_ptr<UIScrollView>& scrollView);
// Hiding the footer ends its loading without calling anything; a hidden footer never loads.
void setFooterHidden(const std::shared_ptr<UIScrollView>& scrollView, bool hidden);
bool isFooterHidden(const std::shared_ptr<UIScrollView>& scrollView);

// The strips themselves, or null (for drivers and tests).
std::shared_ptr<MJRefreshHeaderView> header(const std::shared_ptr<UIScrollView>& scrollView);
std::shared_ptr<MJRefreshFooterView> footer(const std::shared_ptr<UIScrollView>& scrollView);

} // namespace UIScrollViewMJRefresh

} // namespace platform
