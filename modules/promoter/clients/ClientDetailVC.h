#pragma once

// The customers the promoter brought in during one period (new this week, new this month, all),
// twenty at a time, under a grey band with the period's total. The navigation title is the
// period's name with an arrow; tapping it drops down the three periods (ClientTimeView), and
// choosing another empties the list and loads that period's first page. Opened by the customers
// overview with the tapped row as `selectType`, which must be set before the view loads.
//
// Paging goes through CommissionPager (customer pages): a reply of an older request generation (a
// period switched or a pull-down begun meanwhile) only ends its indicator; a reply that is not a
// readable page (refusal, failed or cancelled transfer, a body or `data` that is not JSON) keeps
// the rows, the total and the footer, and a failed next page is asked for again. The screen's
// network manager is ended when it goes; completions hold the screen weakly.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/shared/ClientTimeViewDelegate.h"
#include "modules/promoter/shared/CommissionPager.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class ClientDetailModel;
class ClientTimeView;
class VcNetManager;
namespace platform {
class UIButton;
class UIImageView;
class UILabel;
}

class ClientDetailVC : public platform::UIViewController,
                       public ClientTimeViewDelegate,
                       public platform::UITableViewDataSource,
                       public platform::UITableViewDelegate {
public:
    static constexpr long pageSize = 20;

    static std::shared_ptr<ClientDetailVC> create();
    ~ClientDetailVC() override;

    // 0 new this week, 1 new this month, 2 all.
    long selectType() const { return selectType_; }
    void setSelectType(long selectType) { selectType_ = selectType; }

    void addClientDetailList();
    void addCategoryView();
    void addNavViewWithTitle(const std::string& title);
    void refreshView();
    void refreshNavView();
    void clickedCategoryBtn();
    void selectClientWithIndex(long index) override;
    void headerRereshing();
    void loadMoreData();
    void backVC();

    // A customer of a page's list: the account as the service wrote it (empty without one) and
    // the registration time, milliseconds since 1970, as "yyyy-MM-dd HH:mm:ss" in the device's
    // time zone.
    static std::shared_ptr<ClientDetailModel> customerOfElement(const nlohmann::json& element);

    const std::vector<std::string>& categoryArray() const { return categoryArray_; }
    bool isShowCategoryView() const { return isShowCategoryView_; }
    const std::vector<std::shared_ptr<ClientDetailModel>>& detailArray() const { return detailArray_; }
    long totalCount() const { return totalCount_; }
    const CommissionPager& pager() const { return pager_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return vcNetManger_; }
    const std::shared_ptr<platform::UITableView>& detailTableView() const { return detailTableView_; }
    const std::shared_ptr<platform::UILabel>& tableTitleLab() const { return tableTitleLab_; }
    const std::shared_ptr<platform::UILabel>& totalNumLab() const { return totalNumLab_; }
    const std::shared_ptr<platform::UIImageView>& customerIcon() const { return customerIcon_; }
    const std::shared_ptr<platform::UILabel>& navTitleLab() const { return navTitle_.label; }
    const std::shared_ptr<platform::UIButton>& instructionsBtn() const { return navTitle_.button; }
    const std::shared_ptr<platform::UIImageView>& navUpAndBottomImg() const { return navTitle_.arrow; }
    const std::shared_ptr<ClientTimeView>& timeListView() const { return timeListView_; }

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
    ClientDetailVC() = default;

private:
    std::string periodName() const;
    void requestPage(const CommissionPager::Ticket& ticket);
    void handlePage(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply);
    void showTotal();

    long selectType_ = 0;
    std::vector<std::string> categoryArray_;
    bool isShowCategoryView_ = false;
    std::vector<std::shared_ptr<ClientDetailModel>> detailArray_;
    long totalCount_ = 0;
    CommissionPager pager_ { CommissionPager::Format::CustomerPage };
    std::shared_ptr<VcNetManager> vcNetManger_;
    std::shared_ptr<platform::UITableView> detailTableView_;
    std::shared_ptr<platform::UILabel> tableTitleLab_;
    std::shared_ptr<platform::UILabel> totalNumLab_;
    std::shared_ptr<platform::UIImageView> customerIcon_;
    CommissionScreens::DropDownTitle navTitle_;
    std::shared_ptr<ClientTimeView> timeListView_;
};
