#pragma once

// The goods of one kind of the product street, two tiles to a row, ten goods a page, with
// pull-down refresh and pull-up loading; pages are counted from 0 and only an empty page ends the
// paging. A tile opens the good's page with the tab bar hidden.
//
// The paging is the shared list pager's: the rows stay until a successful first page replaces
// them, a failed further page takes the page counter back, and a reply older than the last
// pull-down changes nothing. A refusal shows its message.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/shared/CommissionPager.h"
#include "modules/promoter/street/StreetGoodsCell.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class StreetItem;
class StreetKindModel;
class VcNetManager;

class QHStreetListVC : public platform::UIViewController,
                       public StreetGoodsCellDelegate,
                       public platform::UITableViewDataSource,
                       public platform::UITableViewDelegate {
public:
    static constexpr int pageSize = 10;

    // +[QHStreetListVC alloc]/init
    static std::shared_ptr<QHStreetListVC> create();
    ~QHStreetListVC() override;

    const std::shared_ptr<StreetKindModel>& currentModel() const { return currentModel_; }
    void setCurrentModel(std::shared_ptr<StreetKindModel> model) { currentModel_ = std::move(model); }

    void addGoodsTableView();
    void loadGoodsRequest(bool nextPage);
    void headerRereshing();
    void footerRereshing();
    long getStreetLineNum() const;
    void pushGoodsWebView(long index, const std::shared_ptr<StreetGoodsCell>& cell) override;

    // The page counter sent as `begin`.
    long currentPage() const { return pager_.currentPage(); }
    bool isHaveMove() const { return isHaveMove_; }
    const std::vector<std::shared_ptr<StreetItem>>& goodsArray() const { return goodsArray_; }
    const std::shared_ptr<platform::UITableView>& goodsTableView() const { return goodsTableView_; }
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

protected:
    QHStreetListVC() = default;

private:
    void handleGoodsReply(const CommissionPager::Ticket& ticket, const std::optional<nlohmann::json>& reply);

    std::shared_ptr<StreetKindModel> currentModel_;
    CommissionPager pager_ { CommissionPager::Format::DataArray };
    bool isHaveMove_ = true;
    std::vector<std::shared_ptr<StreetItem>> goodsArray_;
    std::shared_ptr<platform::UITableView> goodsTableView_;
    std::shared_ptr<VcNetManager> vcNetManger_;
};
