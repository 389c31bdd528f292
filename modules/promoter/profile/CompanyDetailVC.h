/*
 * The controller answers row count, cells, heights and taps itself from _companyArray, and it is
 * only made through create.
 */
#pragma once

// The settlement sheets of one settled month ("%i月佣金明细"), one row per sheet, as the history
// hands them over; it makes no request. A row opens the sheet's fee lines (OrderDetailVC) under
// the same title. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CommissionHistoryModel;

class CompanyDetailVC : public platform::UIViewController,
                        public platform::UITableViewDataSource,
                        public platform::UITableViewDelegate {
public:
    static std::shared_ptr<CompanyDetailVC> create();

    // Each call builds a new table, adds it to the view and replaces companyTableView; viewDidLoad
    // makes the one call.
    void addClientDetailList();

    const std::vector<std::shared_ptr<CommissionHistoryModel>>& companyArray() const { return _companyArray; }
    // Replaces the sheets without reloading the table.
    void setCompanyArray(std::vector<std::shared_ptr<CommissionHistoryModel>> companyArray)
    {
        _companyArray = std::move(companyArray);
    }
    const std::shared_ptr<platform::UITableView>& companyTableView() const { return _companyTableView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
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
    // Protected, so every instance comes from create, owned by a shared_ptr, with initWithNibName
    // already run.
    CompanyDetailVC() = default;

private:
    // Null until viewDidLoad has run addClientDetailList.
    std::shared_ptr<platform::UITableView> _companyTableView;
    std::vector<std::shared_ptr<CommissionHistoryModel>> _companyArray;
};
