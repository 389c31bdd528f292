#pragma once

// The list that drops down from a screen's navigation title to choose one of a few values: a
// dimmed overlay over the host's content with one row per choice, the current one checked. A
// tap on a row moves the check and tells the delegate the row's index; a tap on the dimmed area
// does nothing (the host opens and closes the list).
//
// The host creates it once, hidden, sets `timeArray`, then `selectType`, and itself as the
// delegate (held weakly). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"

class ClientTimeViewDelegate;

class ClientTimeView : public platform::UIView,
                       public platform::UITableViewDataSource,
                       public platform::UITableViewDelegate {
public:
    static std::shared_ptr<ClientTimeView> create(const platform::CGRect& frame);

    void addClientTypeList();

    const std::vector<std::string>& timeArray() const { return timeArray_; }
    // Does not redraw the list: hosts set the texts before `selectType`.
    void setTimeArray(std::vector<std::string> timeArray) { timeArray_ = std::move(timeArray); }
    long selectType() const { return selectType_; }
    // Marks that row (none for an index outside the list) and redraws the list.
    void setSelectType(long selectType);
    std::shared_ptr<ClientTimeViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ClientTimeViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<platform::UITableView>& timeTableView() const { return _timeTableView; }
    const std::optional<platform::NSIndexPath>& selectIndexPath() const { return _selectIndexPath; }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

protected:
    ClientTimeView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::vector<std::string> timeArray_;
    long selectType_ = 0;
    std::weak_ptr<ClientTimeViewDelegate> delegate_;
    std::optional<platform::NSIndexPath> _selectIndexPath;
    std::shared_ptr<platform::UITableView> _timeTableView;
};
