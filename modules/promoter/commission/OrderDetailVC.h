#pragma once

// One settlement sheet: a header with its number and amount, and its fee lines page by page
// with pull-down refresh and pull-up loading (no progress view: the refresh controls show the
// activity). Paging goes through CommissionPager: stale and failed pages change nothing. The
// screen's network manager is ended when it goes; completions hold the screen weakly.
//
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/shared/CommissionPager.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CommissionHistoryModel;
class OrderDetailModel;
class VcNetManager;
namespace platform {
class UIImageView;
class UILabel;
}

class OrderDetailVC : public platform::UIViewController,
                      public platform::UITableViewDataSource,
                      public platform::UITableViewDelegate {
public:
    static std::shared_ptr<OrderDetailVC> create();
    ~OrderDetailVC() override;

    const std::shared_ptr<CommissionHistoryModel>& historyModel() const { return _historyModel; }
    void setHistoryModel(std::shared_ptr<CommissionHistoryModel> historyModel)
    {
        _historyModel = std::move(historyModel);
    }

    void addMonthList();
    void refreshView();
    void headerRereshing();
    void loadMoreData();

    const std::vector<std::shared_ptr<OrderDetailModel>>& dataArray() const { return _dataArray; }
    const CommissionPager& pager() const { return pager_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManager; }
    const std::shared_ptr<platform::UITableView>& orderTableView() const { return _orderTableView; }
    const std::shared_ptr<platform::UILabel>& tableTitleLab() const { return _tableTitleLab; }
    const std::shared_ptr<platform::UILabel>& totalNumLab() const { return _totalNumLab; }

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
    OrderDetailVC() = default;

private:
    void requestPage(const CommissionPager::Ticket& ticket);
    void handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply);

    std::shared_ptr<platform::UILabel> _tableTitleLab;
    std::shared_ptr<platform::UIImageView> _menuIV;
    std::shared_ptr<platform::UILabel> _totalNumLab;
    std::shared_ptr<platform::UITableView> _orderTableView;
    std::vector<std::shared_ptr<OrderDetailModel>> _dataArray;
    std::shared_ptr<VcNetManager> _vcNetManager;
    CommissionPager pager_;
    std::shared_ptr<CommissionHistoryModel> _historyModel;
};
