#pragma once

// A scrolling list of rows in sections, with optional section headers and footers and a header and
// footer view for the whole table. The data source (rows and cells) and the delegate (heights,
// header views, selection) are held weakly; an optional delegate method that answers nothing
// (std::nullopt, null) leaves the table's own value, as a method the delegate does not implement
// does on the platform.
//
// Only rows that intersect the visible bounds have cells: laying out (on the window's pass, or at
// once before any question about visible rows) asks the data source for the cells that came into
// view and puts the cells that left it into the reuse queue of their identifier, from which
// dequeueReusableCellWithIdentifier hands them back with their subviews, after prepareForReuse.
// In the plain style, section headers stay at the top of the table while their section scrolls
// under them.
//
// A tap on a cell (see UITableViewCell) asks tableView:willSelectRowAtIndexPath:, selects the row
// and calls tableView:didSelectRowAtIndexPath:; selecting or deselecting in code calls nothing.

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UITableView;
class UITableViewCell;

enum UITableViewStyle {
    UITableViewStylePlain,
    UITableViewStyleGrouped,
};

enum UITableViewScrollPosition {
    UITableViewScrollPositionNone,
    UITableViewScrollPositionTop,
    UITableViewScrollPositionMiddle,
    UITableViewScrollPositionBottom,
};

enum UITableViewRowAnimation {
    UITableViewRowAnimationFade,
    UITableViewRowAnimationRight,
    UITableViewRowAnimationLeft,
    UITableViewRowAnimationTop,
    UITableViewRowAnimationBottom,
    UITableViewRowAnimationNone,
    UITableViewRowAnimationMiddle,
    UITableViewRowAnimationAutomatic = 100,
};

enum UITableViewCellSeparatorStyle {
    UITableViewCellSeparatorStyleNone,
    UITableViewCellSeparatorStyleSingleLine,
    UITableViewCellSeparatorStyleSingleLineEtched,
};

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>&
                                                                                tableView,
        const NSIndexPath& indexPath)
        = 0;
    virtual long numberOfSectionsInTableView(const std::shared_ptr<UITableView>& /*tableView*/) { return 1; }
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(const std::shared_ptr<
                                                                            UITableView>& /*tableView*/,
        long /*section*/)
    {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(const std::shared_ptr<
                                                                            UITableView>& /*tableView*/,
        long /*section*/)
    {
        return std::nullopt;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& /*tableView*/,
        const NSIndexPath& /*indexPath*/)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>& /*tableView*/,
        long /*section*/)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForFooterInSection(const std::shared_ptr<UITableView>& /*tableView*/,
        long /*section*/)
    {
        return std::nullopt;
    }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(const std::shared_ptr<UITableView>& /*tableView*/,
        long /*section*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(const std::shared_ptr<UITableView>& /*tableView*/,
        long /*section*/)
    {
        return nullptr;
    }
    // tableView:willDisplayCell:forRowAtIndexPath:
    virtual void tableViewWillDisplayCell(const std::shared_ptr<UITableView>& /*tableView*/,
        const std::shared_ptr<UITableViewCell>& /*cell*/, const NSIndexPath& /*forRowAtIndexPath*/)
    {
    }
    // The row to select instead (null: none); the tapped row by default.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(const std::shared_ptr<
                                                                             UITableView>& /*tableView*/,
        const NSIndexPath& indexPath)
    {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& /*tableView*/,
        const NSIndexPath& /*indexPath*/)
    {
    }
    virtual void tableViewDidDeselectRowAtIndexPath(const std::shared_ptr<UITableView>& /*tableView*/,
        const NSIndexPath& /*indexPath*/)
    {
    }
};

class UITableView : public UIScrollView {
public:
    static std::shared_ptr<UITableView> create(const CGRect& frame, UITableViewStyle style = UITableViewStylePlain);

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    // The delegate is the scroll view's delegate too.
    void setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate);

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    // Setting a view (again) takes its current height; it spans the table's width.
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    UIColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const UIColor& color);
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const UIEdgeInsets& insets);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

    // Asks the data source again for everything; visible cells go to the reuse queues.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation withRowAnimation);
    void reloadSections(const std::vector<long>& sections, UITableViewRowAnimation withRowAnimation);

    // A queued cell of that identifier (after prepareForReuse), or null.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    long numberOfSections();
    long numberOfRowsInSection(long section);
    // The cell of a row on screen; null for a row that is not (or does not exist).
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::optional<NSIndexPath> indexPathForCell(const std::shared_ptr<UITableViewCell>& cell);
    // In content coordinates.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    CGRect rectForSection(long section);
    CGRect rectForHeaderInSection(long section);
    CGRect rectForFooterInSection(long section);
    // The header or footer view on screen for a section, or null.
    std::shared_ptr<UIView> headerViewForSection(long section);
    std::shared_ptr<UIView> footerViewForSection(long section);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition atScrollPosition,
        bool animated);

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
        UITableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    void layoutSubviews() override;

protected:
    explicit UITableView(UITableViewStyle style)
        : style_(style)
    {
    }
    void initWithFrame(const CGRect& frame) override;

private:
    friend class UITableViewCell;
    struct SectionGeometry {
        CGFloat headerY = 0;
        CGFloat headerHeight = 0;
        std::vector<CGFloat> rowY;
        std::vector<CGFloat> rowHeight;
        CGFloat footerY = 0;
        CGFloat footerHeight = 0;
        CGFloat endY = 0;
    };

    void didTapCell(const std::shared_ptr<UITableViewCell>& cell);
    // Row counts and geometry (UITableViewLayout.cpp).
    void ensureGeometry();
    void computeGeometry();
    bool isValid(const NSIndexPath& indexPath);
    CGRect floatingHeaderRect(long section);
    void enqueueCell(const std::shared_ptr<UITableViewCell>& cell);
    void layoutCells(const CGRect& visible);
    void layoutSectionViews(const CGRect& visible, bool headers);
    std::shared_ptr<UIView> makeTitleView(const std::string& title, bool header, CGFloat height);
    void configureCell(const std::shared_ptr<UITableViewCell>& cell, const NSIndexPath& indexPath);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_ = 22;
    CGFloat sectionFooterHeight_ = 22;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
    UIColor separatorColor_ = UIColor::rgb255(200, 199, 204);
    UIEdgeInsets separatorInset_ { 0, 15, 0, 0 };
    bool allowsSelection_ = true;

    bool geometryValid_ = false;
    std::vector<SectionGeometry> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visibleCells_;
    std::map<long, std::shared_ptr<UIView>> visibleHeaders_;
    std::map<long, std::shared_ptr<UIView>> visibleFooters_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reuseQueues_;
    std::optional<NSIndexPath> selected_;
};

} // namespace platform
