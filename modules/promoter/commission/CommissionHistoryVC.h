#pragma once

// The settled commission history ("历史结算佣金明细"): one card per month from this month back to
// April 2015, newest first. A month's sheets are asked for the first time it is opened (and at
// each opening while it has none) and kept for the screen's life; the card then shows their
// summary. The newest month is opened at once. A tap on an expanded card opens its sheets.
//
// A month's reply is stored under the month it asked for, whatever was toggled meanwhile. The
// screen's network manager is ended when it goes; completions hold the screen weakly.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/commission/CommissionHistoryCell.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CommissionHistoryModel;
class CommissionItem;
class VcNetManager;

class CommissionHistoryVC : public platform::UIViewController,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate,
                            public CommissionHistoryCellDelegate {
public:
    using Sheets = std::vector<std::shared_ptr<CommissionHistoryModel>>;

    // One month: its text ("yyyy-MM"), its sheets once a reply brought them (none before) and
    // their summary when there was at least one.
    struct MonthRecord {
        std::string historyMonth;
        std::optional<Sheets> objectList;
        std::optional<CommissionHistorySummary> item;
    };

    static std::shared_ptr<CommissionHistoryVC> create();
    ~CommissionHistoryVC() override;

    void initDataArray();
    void initItemArray();
    void addClientDetailList();
    void firstLoadData();
    void loadDataWithMonth(const std::string& month, std::function<void()> successBlock,
        std::function<void()> failBlock);
    // What a month's reply does (stores under `month`).
    void handleMonthReply(const std::string& month, const std::function<void()>& successBlock,
        const std::function<void()>& failBlock, const std::optional<nlohmann::json>& reply);
    static std::optional<CommissionHistorySummary> handleAllDataWithArr(const Sheets& sheets);
    void refreshCommissionHistoryCellWithIndex(long index, const std::optional<CommissionHistorySummary>& data);
    // Shows the row at `index` with the month stored for it, if the row still exists.
    void refreshStoredMonthWithIndex(long index);

    void showCommissionHistoryCellWithIndex(long index, bool willShow) override;
    void pushCompanyDetailVc(long index) override;

    const std::vector<MonthRecord>& dataArray() const { return _dataArray; }
    // How many month requests run.
    long loadingMonthCount() const { return loadingMonths_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManager; }
    const std::vector<std::shared_ptr<CommissionItem>>& itemArray() const { return _itemArray; }
    const std::shared_ptr<platform::UITableView>& detailTableView() const { return _detailTableView; }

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
    CommissionHistoryVC() = default;

private:
    long indexOfMonth(const std::string& month) const;
    bool isExpanded(long index) const;

    std::shared_ptr<platform::UITableView> _detailTableView;
    std::vector<std::shared_ptr<CommissionItem>> _itemArray;
    std::shared_ptr<VcNetManager> _vcNetManager;
    std::vector<MonthRecord> _dataArray;
    long _currentIndex = 0;
    long loadingMonths_ = 0;
};
