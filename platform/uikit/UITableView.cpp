#include "platform/uikit/UITableView.h"

#include "platform/uikit/UITableViewCell.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UITableView> UITableView::create(const CGRect& frame, UITableViewStyle style)
{
    std::shared_ptr<UITableView> table(new UITableView(style));
    table->initWithFrame(frame);
    return table;
}

void UITableView::initWithFrame(const CGRect& frame)
{
    UIScrollView::initWithFrame(frame);
    setAlwaysBounceVertical(true);
    if (style_ == UITableViewStyleGrouped) {
        sectionHeaderHeight_ = 10;
        sectionFooterHeight_ = 10;
        setBackgroundColor(UIColor::rgb255(239, 239, 244));
    } else {
        setBackgroundColor(UIColor::whiteColor());
    }
}

void UITableView::setDataSource(const std::weak_ptr<UITableViewDataSource>& dataSource)
{
    dataSource_ = dataSource;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate)
{
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height)
{
    rowHeight_ = height;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(CGFloat height)
{
    sectionHeaderHeight_ = height;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSectionFooterHeight(CGFloat height)
{
    sectionFooterHeight_ = height;
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view)
{
    if (tableHeaderView_ && tableHeaderView_ != view)
        tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) {
        const CGRect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame(CGRectMake(0, 0, bounds().size.width, f.size.height));
        if (tableHeaderView_->superview().get() != this)
            addSubview(tableHeaderView_);
    }
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    if (tableFooterView_ && tableFooterView_ != view)
        tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_ && tableFooterView_->superview().get() != this)
        addSubview(tableFooterView_);
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style)
{
    separatorStyle_ = style;
    for (const auto& [indexPath, cell] : visibleCells_)
        cell->setSeparator(style != UITableViewCellSeparatorStyleNone, separatorColor_, separatorInset_);
}

void UITableView::setSeparatorColor(const UIColor& color)
{
    separatorColor_ = color;
    setSeparatorStyle(separatorStyle_);
}

void UITableView::setSeparatorInset(const UIEdgeInsets& insets)
{
    separatorInset_ = insets;
    setSeparatorStyle(separatorStyle_);
}

void UITableView::enqueueCell(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    if (cell->reuseIdentifier())
        reuseQueues_[*cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = reuseQueues_.find(identifier);
    if (it == reuseQueues_.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::reloadData()
{
    const auto self = sharedAs<UITableView>();
    for (const auto& [indexPath, cell] : visibleCells_)
        enqueueCell(cell);
    visibleCells_.clear();
    for (auto* views : { &visibleHeaders_, &visibleFooters_ }) {
        for (const auto& [section, view] : *views)
            view->removeFromSuperview();
        views->clear();
    }
    selected_.reset();
    computeGeometry();
    setNeedsLayout();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation)
{
    const auto self = sharedAs<UITableView>();
    for (const NSIndexPath& indexPath : indexPaths) {
        if (auto it = visibleCells_.find(indexPath); it != visibleCells_.end()) {
            enqueueCell(it->second);
            visibleCells_.erase(it);
        }
    }
    computeGeometry();
    setNeedsLayout();
}

void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation)
{
    const auto self = sharedAs<UITableView>();
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (std::find(sections.begin(), sections.end(), it->first.section()) != sections.end()) {
            enqueueCell(it->second);
            it = visibleCells_.erase(it);
        } else {
            ++it;
        }
    }
    for (long section : sections) {
        for (auto* views : { &visibleHeaders_, &visibleFooters_ }) {
            if (auto it = views->find(section); it != views->end()) {
                it->second->removeFromSuperview();
                views->erase(it);
            }
        }
    }
    computeGeometry();
    setNeedsLayout();
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath)
{
    layoutIfNeeded();
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [indexPath, cell] : visibleCells_)
        cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (const auto& [indexPath, cell] : visibleCells_)
        paths.push_back(indexPath);
    return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const std::shared_ptr<UITableViewCell>& cell)
{
    for (const auto& [indexPath, visible] : visibleCells_)
        if (visible == cell)
            return indexPath;
    return std::nullopt;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(long section)
{
    layoutIfNeeded();
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(long section)
{
    layoutIfNeeded();
    auto it = visibleFooters_.find(section);
    return it == visibleFooters_.end() ? nullptr : it->second;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition atScrollPosition,
    bool animated)
{
    if (!isValid(indexPath))
        return;
    const CGRect row = rectForRowAtIndexPath(indexPath);
    const CGFloat height = bounds().size.height;
    CGPoint target = contentOffset();
    switch (atScrollPosition) {
    case UITableViewScrollPositionNone:
        if (CGRectGetMinY(row) < target.y)
            target.y = CGRectGetMinY(row);
        else if (CGRectGetMaxY(row) > target.y + height)
            target.y = CGRectGetMaxY(row) - height;
        break;
    case UITableViewScrollPositionTop:
        target.y = CGRectGetMinY(row);
        break;
    case UITableViewScrollPositionMiddle:
        target.y = CGRectGetMidY(row) - height / 2;
        break;
    case UITableViewScrollPositionBottom:
        target.y = CGRectGetMaxY(row) - height;
        break;
    }
    target.y = std::clamp(target.y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset(target, animated);
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool,
    UITableViewScrollPosition scrollPosition)
{
    if (selected_) {
        if (auto it = visibleCells_.find(*selected_); it != visibleCells_.end())
            it->second->setSelected(false);
    }
    selected_.reset();
    if (!indexPath || !isValid(*indexPath))
        return;
    selected_ = indexPath;
    if (auto it = visibleCells_.find(*indexPath); it != visibleCells_.end())
        it->second->setSelected(true);
    if (scrollPosition != UITableViewScrollPositionNone)
        scrollToRowAtIndexPath(*indexPath, scrollPosition, false);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool)
{
    if (!selected_ || *selected_ != indexPath)
        return;
    selected_.reset();
    if (auto it = visibleCells_.find(indexPath); it != visibleCells_.end())
        it->second->setSelected(false);
}

void UITableView::didTapCell(const std::shared_ptr<UITableViewCell>& cell)
{
    if (!allowsSelection_)
        return;
    const auto indexPath = indexPathForCell(cell);
    if (!indexPath)
        return;
    const auto self = sharedAs<UITableView>();
    auto delegate = delegate_.lock();
    const auto target = delegate ? delegate->tableViewWillSelectRowAtIndexPath(self, *indexPath) : indexPath;
    if (!target || !isValid(*target))
        return;
    if (selected_ && *selected_ != *target) {
        const NSIndexPath previous = *selected_;
        deselectRowAtIndexPath(previous, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(self, previous);
    }
    selectRowAtIndexPath(target, false, UITableViewScrollPositionNone);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(self, *target);
}

} // namespace platform
