#pragma once

// The customers overview, titled "我的客户": the customers the promoter brought in this week, this
// month and in all, each a large count-up number in its own row, opened by the home page's and the
// more page's customer entries. A row opens the list of that period's customers (ClientDetailVC);
// the bar button "经验" opens the selling tips (ExperienceVC).
//
// The counts are asked for once, when the screen loads. Only a JSON object whose `code` reads 0
// replaces them; a refusal, a failed transfer or a body that is not JSON changes nothing. A count
// that is absent, null, not above 0 or not a number shows "加油推广哦~".
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UITableViewController.h"

class VcNetManager;

class ClientTableVC : public platform::UITableViewController {
public:
    static std::shared_ptr<ClientTableVC> create();
    ~ClientTableVC() override;

    void addNavItem();
    void rightButton();
    void requestClientData();

    // The text a row shows for the count under its key: "%ld" of the count's whole part, or the
    // encouragement when there is no count above 0.
    static std::string numberTextOf(const std::optional<nlohmann::json>& data, const std::string& key);

    const std::vector<std::string>& titleArray() const { return titleArray_; }
    const std::optional<nlohmann::json>& dataDict() const { return dataDict_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return vcNetManger_; }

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
    ClientTableVC() = default;

private:
    // A reply that is not surely a success keeps the counts shown.
    void handleClientReply(const std::optional<nlohmann::json>& reply);

    std::vector<std::string> titleArray_;
    std::optional<nlohmann::json> dataDict_;
    std::shared_ptr<VcNetManager> vcNetManger_;
};
