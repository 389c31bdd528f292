/*
 * A parent hands in the type index and the shared month rows through setSelectType and
 * setSectionArray before the view loads, since viewDidLoad reads both for the first title, band
 * and request; the rows are read again at each refreshView. ClientTimeView calls back through
 * selectClientWithIndex, the refresh controls call headerRereshing and loadMoreData, and every
 * path ends in requestPage and handlePage with a pager ticket. isShowCategoryView_ holds the
 * drop-down's state: viewDidLoad sets it shut and clickedCategoryBtn flips it.
 */
#pragma once

// The orders behind one fee type of this month's unsettled commission, page by page, under a
// grey band with the type's name and total. The navigation title is the type's name with an
// arrow; tapping it drops down the five types (ClientTimeView), and choosing one empties the
// list and loads that type's first page.
//
// Paging goes through CommissionPager: stale and failed pages change nothing (see there). The
// screen's network manager is ended when it goes; completions hold the screen weakly.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/commission/CommissionMonthRows.h"
#include "modules/promoter/shared/ClientTimeViewDelegate.h"
#include "modules/promoter/shared/CommissionPager.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class ClientTimeView;
class CommissionMonthDetailModel;
class VcNetManager;
namespace platform {
class UIButton;
class UIImageView;
class UILabel;
}

class MonthDetailVC : public platform::UIViewController,
                      public ClientTimeViewDelegate,
                      public platform::UITableViewDataSource,
                      public platform::UITableViewDelegate {
public:
    static std::shared_ptr<MonthDetailVC> create();
    ~MonthDetailVC() override;

    // Indexes both the five fee types and the month rows; outside them the title is empty, the
    // request's code is 0 and the total "0".
    long selectType() const { return selectType_; }
    void setSelectType(long selectType) { selectType_ = selectType; }
    // Shared with the month screen that fills it; null gives an empty caption and a "0" total.
    const std::shared_ptr<CommissionMonthRows>& sectionArray() const { return sectionArray_; }
    void setSectionArray(std::shared_ptr<CommissionMonthRows> sectionArray) { sectionArray_ = std::move(sectionArray); }

    void addMonthList();
    void addCategoryView();
    void addNavViewWithTitle(const std::string& title);
    void backVC();
    void clickedCategoryBtn();
    // Called by the drop-down with the chosen position in _timeArray.
    void selectClientWithIndex(long index) override;
    void refreshView();
    void setTotalMoneyByIndex(long index);
    void refreshNavView();
    void headerRereshing();
    void loadMoreData();

    const std::vector<std::shared_ptr<CommissionMonthDetailModel>>& monthDetailArray() const
    {
        return _monthDetailArray;
    }
    const CommissionPager& pager() const { return pager_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManager; }
    const std::shared_ptr<platform::UITableView>& detailTableView() const { return _detailTableView; }
    const std::shared_ptr<ClientTimeView>& timeListView() const { return _timeListView; }
    const std::shared_ptr<platform::UILabel>& navTitleLab() const { return _navTitle.label; }
    const std::shared_ptr<platform::UIButton>& instructionsBtn() const { return _navTitle.button; }
    const std::shared_ptr<platform::UIImageView>& navUpAndBottomImg() const { return _navTitle.arrow; }
    const std::shared_ptr<platform::UILabel>& tableTitleLab() const { return _tableTitleLab; }
    const std::shared_ptr<platform::UILabel>& totalNumLab() const { return _totalNumLab; }
    bool isShowCategoryView() const { return isShowCategoryView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;

protected:
    MonthDetailVC() = default;

private:
    // Asks for the ticket's page of the current type; the ticket returns with the reply so
    // handlePage can judge it.
    void requestPage(const CommissionPager::Ticket& ticket);
    void handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply);

    long selectType_ = 0;
    std::shared_ptr<CommissionMonthRows> sectionArray_;
    // The five type names in table order, used by the drop-down, the navigation title and
    // refreshNavView.
    std::vector<std::string> _timeArray;
    std::shared_ptr<ClientTimeView> _timeListView;
    bool isShowCategoryView_ = false;
    CommissionScreens::DropDownTitle _navTitle;
    std::shared_ptr<platform::UITableView> _detailTableView;
    std::shared_ptr<platform::UILabel> _tableTitleLab;
    std::shared_ptr<platform::UIImageView> _menuIV;
    std::shared_ptr<platform::UILabel> _totalNumLab;
    // The orders shown: cleared on a type change, otherwise changed only through the pager in
    // handlePage.
    std::vector<std::shared_ptr<CommissionMonthDetailModel>> _monthDetailArray;
    CommissionPager pager_;
    // Made in viewDidLoad before the first request, and ended with its tasks in the destructor.
    std::shared_ptr<VcNetManager> _vcNetManager;
};
