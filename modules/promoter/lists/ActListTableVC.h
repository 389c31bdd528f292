#pragma once

// The activity list, one of the two tabs of "活动专区": the activities of ten advertising slots,
// type 1 ("特价", slots 17 to 26) or 2 ("品牌", slots 7 to 16), one row per slot that has a
// size and materials, showing the slot's first material. It loads when its view is loaded (the tab
// container loads a tab when it is first shown) and again on each pull-down; the pull-down
// indicator ends at once while the blocking progress view covers the list until the reply.
//
// A reply that is not a success (a refusal, a failed or cancelled transfer, a body that is not a
// JSON object with a `code`) keeps the rows and shows "加载失败"; a success replaces them.
//
// A tap on an activity opens its page; one without an address shows "链接有误".
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UITableViewController.h"

class PromotionModel;
class VcNetManager;

class ActListTableVC : public platform::UITableViewController {
public:
    // -[ActListTableVC initWithTableType:]
    static std::shared_ptr<ActListTableVC> create(long tableType);
    ~ActListTableVC() override;

    long tableType() const { return tableType_; }
    // The list's page name, "huodong1" for type 1, "huodong2" for any other.
    std::string pageName() const;
    // The list's click id, "QHcountry_i_201507214|14" or "|15".
    std::string clickId() const;
    // The slots the list asks for.
    std::string slotIds() const;

    // The pull-down action: a load, and the indicator ended at once.
    void headerRereshing();
    void loadDataSuccessBlock(std::function<void()> success, std::function<void()> failure);
    void goWebViewWithModel(const std::shared_ptr<PromotionModel>& model);
    void handleQHMAWithUrl(const std::string& url);

    const std::vector<std::shared_ptr<PromotionModel>>& dataArray() const { return dataArray_; }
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

    // The entries of a successful reply's `data`, in order: one per slot whose "width" and
    // "height" are not "0" and whose first material makes a model.
    static std::vector<std::shared_ptr<PromotionModel>> entriesOfReply(const nlohmann::json& reply);

protected:
    ActListTableVC() = default;

private:
    void handleActivitiesReply(const std::function<void()>& success, const std::function<void()>& failure,
        const std::optional<nlohmann::json>& reply);

    long tableType_ = 0;
    std::vector<std::shared_ptr<PromotionModel>> dataArray_;
    std::shared_ptr<VcNetManager> vcNetManger_;
};
