#pragma once

// One list of the pickup screen: the pending tasks (1, "待取货") or the finished and stopped ones
// (2, "已完成") of the pickup store, latest estimated pickup time first, ten rows at a time. Each
// appearance and each pull-down replaces the rows by the first page (and counts the list's tasks
// again); a pull-up appends the next page while fewer rows are shown than counted. Loaded tasks
// count as read; the pending list then tells its delegate (the screen) the number still unread.
//
// The store delivers pages on its background queue. A page is posted to the main queue without
// waiting (a main thread that waited on the store would otherwise never let it come), holding the
// list weakly, and carries the number of the first-page load it belongs to: a page of an earlier
// load, overtaken by a newer appearance or pull-down, is dropped.
//
// Owned by the pickup screen's tab container; the delegate is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/tasks/PickupCell.h"
#include "modules/tasks/PickupInfoVC.h"
#include "platform/uikit/UITableViewController.h"

class CallWebView;
class PickupModel;
class PickupReceiverManager;

class PickupTableVCDelegate {
public:
    virtual ~PickupTableVCDelegate() = default;
    // The pending list's unread count as a text, after each page it loads.
    virtual void showPickupBadgeNume(const std::string& number) = 0;
    // The list's detail finished or stopped a task.
    virtual void showPickupTableDoneVC() = 0;
};

class PickupTableVC : public platform::UITableViewController, public PickupCellDelegate, public PickupInfoVCDelegate {
public:
    static constexpr int pageSize = 10;

    // -[PickupTableVC initWithType:]: 1 pending, 2 finished or stopped.
    static std::shared_ptr<PickupTableVC> initWithType(int type);

    // The page name: 1 "quhuo1", 2 "quhuo2", nothing for another type.
    static std::optional<std::string> getCurrentQMAKeyWithType(int type);

    void initPickupTable();
    void loadPickupDataIsAddMore(bool addMore);
    void updateUnreadPickupStatus(const std::vector<std::shared_ptr<PickupModel>>& page);
    void refreshTableView(bool addMore);
    void headerRereshing();
    void footerRereshing();
    // The row height for an address: 125 for none or one short line, else the address and 116.
    static platform::CGFloat getTableCellHeight(const std::optional<std::string>& address);

    // PickupCellDelegate.
    void telephoneCall(const std::shared_ptr<PickupCell>& cell) override;
    // PickupInfoVCDelegate: the detail finished or stopped a task (the type is not used).
    void showPickupTableWithType(int type) override;

    std::shared_ptr<PickupTableVCDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickupTableVCDelegate> delegate) { delegate_ = std::move(delegate); }
    int currentType() const { return _currentType; }
    int totalNumber() const { return _totalNumber; }
    const std::vector<std::shared_ptr<PickupModel>>& pickupArray() const { return _pickupArray; }
    const std::shared_ptr<CallWebView>& callView() const { return _callView; }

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

    // Testing
    // How many pages of the latest load the list has applied: the pages come from the store's
    // queue, and one that leaves the rows as they were shows nowhere else.
    long appliedPagesForTesting() const { return appliedPages_; }

protected:
    PickupTableVC() = default;

private:
    void addCallView();
    void applyPage(unsigned long load, bool addMore, const std::vector<std::shared_ptr<PickupModel>>& page);

    int _currentType = 1;
    std::shared_ptr<PickupReceiverManager> _pickupManager;
    std::shared_ptr<CallWebView> _callView;
    int _totalNumber = 0;
    std::vector<std::shared_ptr<PickupModel>> _pickupArray;
    std::weak_ptr<PickupTableVCDelegate> delegate_;
    // The number of the latest first-page load; pages of earlier ones are dropped.
    unsigned long loadNumber_ = 0;
    long appliedPages_ = 0;
};
