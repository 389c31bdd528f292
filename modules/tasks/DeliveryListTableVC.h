#pragma once

// One list of the delivery screen: the tasks to hand over (0, "待交接"), to deliver (1, "待送货")
// or done (2, "已完成"), as the delivery store holds them for the signed-in account, latest
// hand-over first, with the count and the sum to collect in a bottom bar (lists 0 and 1).
//
// List 0 asks the service for the tasks assigned since the last query time each time it appears
// and on "收单" (DeliveryListTableVCFetch.cpp), and takes them all over in the store on "确认交接";
// rows of list 1 are delivered or rejected through the service (DeliveryListTableVCActions.cpp),
// whose result code decides how the task changes in the store. Replies are read through the shared
// envelope reader: no reply, a body that is not JSON, an object without `code`, or a success
// without a usable `queryTime` changes nothing stored.
//
// Owned by the delivery screen's tab container; the delegate (the screen) is held weakly, and so
// is the list by its requests' completions, which find nothing to do once it has gone. Main thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/tasks/DeliveryCell.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CallWebView;
class DeliveryDBManager;
class DeliveryModel;
class VcNetManager;

namespace platform {
class UILabel;
}

class DeliveryListTableVCDelegate {
public:
    virtual ~DeliveryListTableVCDelegate() = default;
    // Selects that tab of the screen.
    virtual void pushQHNavBarVCWithIndex(int index) = 0;
};

class DeliveryListTableVC : public platform::UIViewController,
                            public platform::UITableViewDelegate,
                            public platform::UITableViewDataSource,
                            public platform::UIAlertViewDelegate,
                            public DeliveryCellDelegate {
public:
    // Alert tags.
    static constexpr long rejectReasonAlertTag = 100;
    static constexpr long handOverAlertTag = 200;
    static constexpr long deliverAlertTag = 300;

    // -[DeliveryListTableVC initWithType:]
    static std::shared_ptr<DeliveryListTableVC> initWithType(int type);
    ~DeliveryListTableVC() override;

    // The page name: 0 "songhuo1", 1 "songhuo2", 2 "songhuo3", nothing for another type.
    static std::optional<std::string> getCurrentQMAKeyWithType(int type);

    void requestDeliveryData();
    void loadDeliveryData();
    void refreshView();
    void clickedSureDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedSureUpInside(const std::shared_ptr<platform::UIButton>& button);
    void clickedCollectDown(const std::shared_ptr<platform::UIButton>& button);
    void clickedCollectUpInside(const std::shared_ptr<platform::UIButton>& button);
    void rejectNetWork(const std::string& reasonCode);
    void haveFinishedWithModel(const std::shared_ptr<DeliveryModel>& model);
    void haveRefusedWithModel(const std::shared_ptr<DeliveryModel>& model);
    void pushQHNavBarVCWithIndex(int index);
    // The row height for an address.
    static platform::CGFloat getTableCellHeight(const std::optional<std::string>& address);

    // The sum of the amounts in whole fen, each amount rounded to the nearest fen, and its text
    // ("12.50"): a float sum would drift over many rows.
    static int64_t sumInFen(const std::vector<std::shared_ptr<DeliveryModel>>& rows);
    static std::string yuanTextOfFen(int64_t fen);
    // A reply's `queryTime` when it is a whole number of at least 0 (a number, or a text of
    // digits), as decimal text; nothing otherwise.
    static std::optional<std::string> usableQueryTime(const nlohmann::json& data);

    std::shared_ptr<DeliveryListTableVCDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DeliveryListTableVCDelegate> delegate) { delegate_ = std::move(delegate); }
    int listType() const { return _listType; }
    const std::vector<std::shared_ptr<DeliveryModel>>& dataArray() const { return _dataArray; }
    int totalNumber() const { return _totalNumber; }
    int64_t totalMoneyFen() const { return _totalMoneyFen; }
    const std::shared_ptr<platform::UITableView>& deliveryTableView() const { return _deliveryTableView; }
    const std::shared_ptr<platform::UILabel>& orderNumLab() const { return _orderNumLab; }
    const std::shared_ptr<platform::UILabel>& totalMoneyLab() const { return _totalMoneyLab; }
    const std::shared_ptr<platform::UIView>& bottomBar() const
    {
        return _listType == 0 ? _deliveryGoodsView : _totalView;
    }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return _vcNetManger; }
    const std::shared_ptr<CallWebView>& callView() const { return _callView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // UITableViewDataSource, UITableViewDelegate.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;

    // UIAlertViewDelegate: the hand-over, delivery and reason alerts, told apart by their tags.
    void alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
        long buttonIndex) override;

    // DeliveryCellDelegate.
    void callPhoneWithDeliveryWithCell(const std::shared_ptr<DeliveryCell>& cell) override;
    void clickedDeliveryDoneWithCell(const std::shared_ptr<DeliveryCell>& cell) override;
    void clickedDeliveryRefuseWithCell(const std::shared_ptr<DeliveryCell>& cell) override;

protected:
    DeliveryListTableVC() = default;

private:
    void addDeliveryTableView();
    void addDeliveryGoodsView();
    void addTotalView();
    void addCallView();
    // The bar's labels and buttons.
    std::shared_ptr<platform::UIView> makeBottomBar();
    void takeDeliveryReply(const std::optional<nlohmann::json>& reply);
    void takeRejectReasons(const std::optional<nlohmann::json>& reply);
    // The deliver or reject reply for `model`, whose code decides the task's state whichever was
    // asked (`rejected`: what code 0 means).
    void takeActionReply(const std::shared_ptr<DeliveryModel>& model, bool rejected,
        const std::optional<nlohmann::json>& reply, const std::optional<platform::NSError>& error);
    // The task moves to "已完成", delivered (0) or rejected (1), at the device's local time.
    void markDone(const std::shared_ptr<DeliveryModel>& model, int haveRefuse);
    // The row at a cell's tag; null for a tag outside the rows.
    std::shared_ptr<DeliveryModel> rowOfCell(const std::shared_ptr<DeliveryCell>& cell) const;
    void showAlert(const std::string& title, const std::string& message, long tag,
        const std::vector<std::string>& others);

    int _listType = 0;
    std::shared_ptr<DeliveryDBManager> _manager;
    std::shared_ptr<platform::UITableView> _deliveryTableView;
    std::shared_ptr<platform::UIView> _deliveryGoodsView;
    std::shared_ptr<platform::UIView> _totalView;
    std::shared_ptr<platform::UILabel> _orderNumLab;
    std::shared_ptr<platform::UILabel> _totalMoneyLab;
    int _totalNumber = 0;
    int64_t _totalMoneyFen = 0;
    std::vector<std::shared_ptr<DeliveryModel>> _dataArray;
    std::shared_ptr<DeliveryModel> _doneModel;
    std::shared_ptr<DeliveryModel> _refuseModel;
    nlohmann::json _rejectArray = nlohmann::json::array();
    std::vector<std::string> _titleArray;
    std::vector<std::string> _rejuctCodeArray;
    std::shared_ptr<CallWebView> _callView;
    std::shared_ptr<VcNetManager> _vcNetManger;
    std::weak_ptr<DeliveryListTableVCDelegate> delegate_;
};
