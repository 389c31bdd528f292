#pragma once

// This month's unsettled commission by fee type ("本月佣金明细"): five rows, one large sum each,
// in a fixed order. Tapping a row opens the orders behind that fee type (MonthDetailVC), which
// reads these same rows (not a copy) for its band's caption and total.
//
// One request when the view loads; the screen's network manager is ended when it goes and the
// completion holds the screen weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/commission/CommissionMonthRows.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CommissionMonthModel;
class VcNetManager;

class MonthVC : public platform::UIViewController,
                public platform::UITableViewDataSource,
                public platform::UITableViewDelegate {
public:
    static std::shared_ptr<MonthVC> create();
    ~MonthVC() override;

    void addMonthList();
    void initDataArray();
    void loadData();
    void handleModelAddToArrayWithModel(const std::shared_ptr<CommissionMonthModel>& model);
    // What the sums request does with a reply.
    void handleMonthReply(const std::optional<nlohmann::json>& reply);

    const std::shared_ptr<CommissionMonthRows>& monthArray() const { return _monthArray; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManager; }
    const std::shared_ptr<platform::UITableView>& monthTableView() const { return _monthTableView; }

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
    MonthVC() = default;

private:
    std::shared_ptr<platform::UITableView> _monthTableView;
    std::shared_ptr<CommissionMonthRows> _monthArray;
    std::shared_ptr<VcNetManager> _vcNetManager;
};
