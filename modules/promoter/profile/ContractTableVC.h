#pragma once

// "我的合同": one card per contract of the promoter, asked for once when the view loads. A reply
// that holds no contract (a refusing `code`, an empty list) shows the hint that there is no
// electronic contract; a transfer that brought no envelope at all (failed, cancelled, a body that
// is not a JSON object) is no answer about contracts, so the hint stays hidden and the fading
// notice "加载失败" shows instead. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UITableViewController.h"

class ContractModel;
class VcNetManager;

namespace platform {
class UILabel;
}

class ContractTableVC : public platform::UITableViewController {
public:
    static constexpr char noContractHint[] = "提示：您未签署电子合同，请查看纸质合同";
    static constexpr char loadFailedNotice[] = "加载失败";

    static std::shared_ptr<ContractTableVC> create();
    ~ContractTableVC() override;

    void addHitView();
    void asynRequestContractData();
    // What the contract request does with its reply.
    void handleContractReply(const std::optional<nlohmann::json>& reply);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;

    const std::shared_ptr<platform::UILabel>& hitLab() const { return _hitLab; }
    const std::vector<std::shared_ptr<ContractModel>>& contractArray() const { return _contractArray; }

    const std::shared_ptr<VcNetManager>& netManager() const { return _vcNetManger; }

protected:
    ContractTableVC() = default;

private:
    std::shared_ptr<platform::UILabel> _hitLab;
    std::vector<std::shared_ptr<ContractModel>> _contractArray;
    std::shared_ptr<VcNetManager> _vcNetManger;
};
