// UITableView: row geometry, and the cells and section views that intersect the visible bounds.
#include "platform/uikit/UITableView.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>

namespace platform {

void UITableView::ensureGeometry()
{
    if (!geometryValid_)
        computeGeometry();
}

void UITableView::computeGeometry()
{
    geometryValid_ = true;
    sections_.clear();
    const auto self = sharedAs<UITableView>();
    auto dataSource = dataSource_.lock();
    auto delegate = delegate_.lock();
    const bool grouped = style_ == UITableViewStyleGrouped;
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    const long sectionCount = dataSource ? std::max(0L, dataSource->numberOfSectionsInTableView(self)) : 0;
    for (long section = 0; section < sectionCount; ++section) {
        SectionGeometry geometry;
        // A header or footer without a height from the delegate has the table's height when it has
        // a title (plain style), or always (grouped style); a view alone does not give it one.
        auto sectionViewHeight = [&](bool header) -> CGFloat {
            std::optional<CGFloat> height;
            if (delegate)
                height = header ? delegate->tableViewHeightForHeaderInSection(self, section)
                                : delegate->tableViewHeightForFooterInSection(self, section);
            if (height)
                return std::max<CGFloat>(0, *height);
            const bool titled = header ? dataSource->tableViewTitleForHeaderInSection(self, section).has_value()
                                       : dataSource->tableViewTitleForFooterInSection(self, section).has_value();
            if (grouped || titled)
                return header ? sectionHeaderHeight_ : sectionFooterHeight_;
            return 0;
        };
        geometry.headerY = y;
        geometry.headerHeight = sectionViewHeight(true);
        y += geometry.headerHeight;
        const long rows = std::max(0L, dataSource->tableViewNumberOfRowsInSection(self, section));
        for (long row = 0; row < rows; ++row) {
            std::optional<CGFloat> height;
            if (delegate)
                height = delegate->tableViewHeightForRowAtIndexPath(self, NSIndexPath::indexPathForRow(row, section));
            const CGFloat h = std::max<CGFloat>(0, height.value_or(rowHeight_));
            geometry.rowY.push_back(y);
            geometry.rowHeight.push_back(h);
            y += h;
        }
        geometry.footerY = y;
        geometry.footerHeight = sectionViewHeight(false);
        y += geometry.footerHeight;
        geometry.endY = y;
        sections_.push_back(std::move(geometry));
    }
    if (tableFooterView_)
        y += tableFooterView_->frame().size.height;
    setContentSize({ bounds().size.width, y });
}

bool UITableView::isValid(const NSIndexPath& indexPath)
{
    ensureGeometry();
    return indexPath.section() >= 0 && indexPath.section() < static_cast<long>(sections_.size()) && indexPath.row() >= 0
        && indexPath.row() < static_cast<long>(sections_[static_cast<std::size_t>(indexPath.section())].rowY.size());
}

long UITableView::numberOfSections()
{
    ensureGeometry();
    return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return 0;
    return static_cast<long>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath)
{
    if (!isValid(indexPath))
        return CGRectZero;
    const auto& section = sections_[static_cast<std::size_t>(indexPath.section())];
    const auto row = static_cast<std::size_t>(indexPath.row());
    return CGRectMake(0, section.rowY[row], bounds().size.width, section.rowHeight[row]);
}

CGRect UITableView::rectForSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return CGRectZero;
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, s.headerY, bounds().size.width, s.endY - s.headerY);
}

CGRect UITableView::rectForHeaderInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return CGRectZero;
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, s.headerY, bounds().size.width, s.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return CGRectZero;
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, s.footerY, bounds().size.width, s.footerHeight);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    ensureGeometry();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        for (std::size_t r = 0; r < section.rowY.size(); ++r)
            if (point.y >= section.rowY[r] && point.y < section.rowY[r] + section.rowHeight[r])
                return NSIndexPath::indexPathForRow(static_cast<long>(r), static_cast<long>(s));
    }
    return std::nullopt;
}

CGRect UITableView::floatingHeaderRect(long section)
{
    CGRect rect = rectForHeaderInSection(section);
    if (style_ != UITableViewStylePlain || rect.size.height <= 0)
        return rect;
    // Plain-style headers stay at the top while the rest of their section is in view.
    const auto& s = sections_[static_cast<std::size_t>(section)];
    const CGFloat top = bounds().origin.y + contentInset().top;
    rect.origin.y = std::max(s.headerY, std::min(top, s.endY - s.headerHeight));
    return rect;
}

void UITableView::layoutSubviews()
{
    const auto self = sharedAs<UITableView>();
    ensureGeometry();
    const CGFloat width = bounds().size.width;
    if (contentSize().width != width)
        setContentSize({ width, contentSize().height });
    if (tableHeaderView_)
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().size.height));
    if (tableFooterView_) {
        const CGFloat y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().size.height : 0)
                                            : sections_.back().endY;
        tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterView_->frame().size.height));
    }
    const CGRect visible = bounds();
    layoutCells(visible);
    layoutSectionViews(visible, true);
    layoutSectionViews(visible, false);
}

void UITableView::layoutCells(const CGRect& visible)
{
    std::vector<NSIndexPath> needed;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        if (section.endY <= CGRectGetMinY(visible) || section.headerY >= CGRectGetMaxY(visible))
            continue;
        for (std::size_t r = 0; r < section.rowY.size(); ++r) {
            const CGFloat y = section.rowY[r];
            const CGFloat h = section.rowHeight[r];
            if (h > 0 && y < CGRectGetMaxY(visible) && y + h > CGRectGetMinY(visible))
                needed.push_back(NSIndexPath::indexPathForRow(static_cast<long>(r), static_cast<long>(s)));
        }
    }
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (std::binary_search(needed.begin(), needed.end(), it->first)) {
            ++it;
            continue;
        }
        auto cell = it->second;
        it = visibleCells_.erase(it);
        enqueueCell(cell);
    }
    auto dataSource = dataSource_.lock();
    for (const NSIndexPath& indexPath : needed) {
        if (auto it = visibleCells_.find(indexPath); it != visibleCells_.end()) {
            it->second->setFrame(rectForRowAtIndexPath(indexPath));
            continue;
        }
        if (!dataSource)
            break;
        auto cell = dataSource->tableViewCellForRowAtIndexPath(sharedAs<UITableView>(), indexPath);
        if (!cell)
            continue;
        visibleCells_[indexPath] = cell;
        configureCell(cell, indexPath);
    }
}

void UITableView::configureCell(const std::shared_ptr<UITableViewCell>& cell, const NSIndexPath& indexPath)
{
    const auto self = sharedAs<UITableView>();
    cell->setTable(self);
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    cell->setSeparator(separatorStyle_ != UITableViewCellSeparatorStyleNone, separatorColor_, separatorInset_);
    cell->setSelected(selected_ && *selected_ == indexPath);
    if (cell->superview().get() != this)
        insertSubview(cell, 0);
    if (auto delegate = delegate_.lock())
        delegate->tableViewWillDisplayCell(self, cell, indexPath);
}

std::shared_ptr<UIView> UITableView::makeTitleView(const std::string& title, bool header, CGFloat height)
{
    const CGFloat width = bounds().size.width;
    auto view = UIView::create(CGRectMake(0, 0, width, height));
    auto label = UILabel::create(CGRectMake(15, 0, std::max<CGFloat>(0, width - 30), height));
    label->setText(title);
    if (style_ == UITableViewStylePlain) {
        view->setBackgroundColor(UIColor::rgb255(247, 247, 247));
        label->setFont(header ? UIFont::boldSystemFontOfSize(14) : UIFont::systemFontOfSize(14));
    } else {
        label->setFont(UIFont::systemFontOfSize(header ? 14 : 13));
        label->setTextColor(UIColor::rgb255(109, 109, 114));
    }
    view->addSubview(label);
    return view;
}

void UITableView::layoutSectionViews(const CGRect& visible, bool headers)
{
    auto& views = headers ? visibleHeaders_ : visibleFooters_;
    const auto self = sharedAs<UITableView>();
    auto dataSource = dataSource_.lock();
    auto delegate = delegate_.lock();
    for (long section = 0; section < static_cast<long>(sections_.size()); ++section) {
        const CGRect rect = headers ? floatingHeaderRect(section) : rectForFooterInSection(section);
        const bool shown = rect.size.height > 0 && CGRectIntersectsRect(rect, visible);
        auto it = views.find(section);
        if (!shown) {
            if (it != views.end()) {
                it->second->removeFromSuperview();
                views.erase(it);
            }
            continue;
        }
        if (it == views.end()) {
            std::shared_ptr<UIView> view;
            if (delegate)
                view = headers ? delegate->tableViewViewForHeaderInSection(self, section)
                               : delegate->tableViewViewForFooterInSection(self, section);
            if (!view && dataSource) {
                const auto title = headers ? dataSource->tableViewTitleForHeaderInSection(self, section)
                                           : dataSource->tableViewTitleForFooterInSection(self, section);
                if (title)
                    view = makeTitleView(*title, headers, rect.size.height);
            }
            if (!view)
                continue;
            it = views.emplace(section, view).first;
            addSubview(view);
        }
        it->second->setFrame(rect);
        bringSubviewToFront(it->second);
    }
}

} // namespace platform
