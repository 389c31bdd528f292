#pragma once

// A screen whose view is a table: loadView makes a table of the controller's style as large as the
// screen, with the controller as its data source and delegate (held weakly by the table, as
// always). The first time the screen appears the table loads its rows; each later appearance
// clears the selected row when clearsSelectionOnViewWillAppear says so. Subclasses answer the data
// source and delegate operations; the defaults show no rows.

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

namespace platform {

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // init / initWithStyle:
    static std::shared_ptr<UITableViewController> create(UITableViewStyle style = UITableViewStylePlain);

    // The view, as a table (loads it).
    std::shared_ptr<UITableView> tableView();
    void setTableView(std::shared_ptr<UITableView> tableView);
    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override;

protected:
    UITableViewController() = default;
    // The designated initialiser, run by the factories (after initWithNibName).
    virtual void initWithStyle(UITableViewStyle style);

private:
    UITableViewStyle style_ = UITableViewStylePlain;
    bool clearsSelectionOnViewWillAppear_ = true;
    bool hasAppeared_ = false;
};

} // namespace platform
