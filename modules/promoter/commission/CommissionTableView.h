#pragma once

// The commission overview, titled "我的佣金": yesterday's, this month's and this month's settled
// commission as large figures, one per row, and under them the bound bank card (or that none is
// bound). The second row opens this month's commission by fee type, the third the settled
// history, and "帮助" in the navigation bar the help page.
//
// It asks for the figures once, when its view loads, through a network manager it keeps and ends
// when it goes; the completion holds the screen weakly. A reply that is no JSON object changes
// nothing (the footer stays empty rather than claiming that no card is bound).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UITableViewController.h"

class VcNetManager;
namespace platform {
class UILabel;
}

class CommissionTableView : public platform::UITableViewController {
public:
    static std::shared_ptr<CommissionTableView> create();
    ~CommissionTableView() override;

    void addNavItem();
    void rightButton();
    void addTableHeaderAndFooter();
    void requestCommissionData();
    // What the figures request does with a reply (nothing when the reply is no JSON object).
    void handleCommissionReply(const std::optional<nlohmann::json>& reply);
    // The text row `row` shows for the figures held now.
    std::string figureTextForRow(long row) const;

    const std::optional<nlohmann::json>& dataDict() const { return _dataDict; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return netManager_; }
    const std::shared_ptr<platform::UILabel>& bindLab() const { return _bindLab; }
    const std::shared_ptr<platform::UILabel>& cardNumLab() const { return _cardNumLab; }
    const std::shared_ptr<platform::UILabel>& notBindLab() const { return _notBindLab; }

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
    CommissionTableView() = default;

private:
    std::vector<std::string> _titleArray;
    std::optional<nlohmann::json> _dataDict;
    std::shared_ptr<platform::UIView> _footerView;
    std::shared_ptr<platform::UILabel> _bindLab;
    std::shared_ptr<platform::UILabel> _cardNumLab;
    std::shared_ptr<platform::UILabel> _notBindLab;
    std::shared_ptr<VcNetManager> netManager_;
};
