#pragma once

// One list of the messages tab: the company notices (type 1) or the system messages (type 2) that
// the message store holds for the signed-in user, pinned first, then newest first. It reloads from
// the store each time it appears and on a pull-down, marks rows read, and recounts the unread
// messages for the messages tab's badge and, through its delegate, for the two list tabs.
//
// Marking read runs on a global queue and writes copies of the rows through the store, which
// writes by message id: the models the table shows are only ever touched on the main thread. The
// recount that follows comes back to the main queue holding the list weakly, so a list that has
// gone meanwhile is left alone. Passes may overlap; each ends in a recount and the last one wins.
//
// Owned by the messages screen's tab container; the delegate (the messages screen) is held
// weakly. Main thread only, but for the marking pass.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UITableViewController.h"

class MessageManager;
class MsgModel;

class MsgListTableVCDelegate {
public:
    virtual ~MsgListTableVCDelegate() = default;
    // The unread counts as texts: the company notices', then the system messages'.
    virtual void showBadgeNumeArray(const std::vector<std::string>& numbers) = 0;
};

class MsgListTableVC : public platform::UITableViewController {
public:
    // -[MsgListTableVC initWithType:]: 1 company notices, 2 system messages.
    static std::shared_ptr<MsgListTableVC> initWithType(long type);

    void loadRequestMesage();
    // The pull-down action.
    void headerRereshing();
    // Marks the rows of the last load read.
    void refreshUnreadMessageState();
    void updateUnreadMessageState(const std::vector<std::shared_ptr<MsgModel>>& rows);
    void refreshUnreadMessageView();
    // The list's page name: 1 "xiaoxi1", 2 "xiaoxi2", nothing for another type.
    static std::optional<std::string> getCurrentQMAKeyWithType(long type);

    std::shared_ptr<MsgListTableVCDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MsgListTableVCDelegate> delegate) { delegate_ = std::move(delegate); }
    long listType() const { return _listType; }
    // The rows shown, as the last load read them.
    const std::vector<std::shared_ptr<MsgModel>>& dataArray() const { return _dataArray; }
    // Marking passes started whose recount has not yet reached the badges.
    int pendingReadPasses() const { return _pendingReadPasses; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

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
    MsgListTableVC() = default;

private:
    std::shared_ptr<MessageManager> _msgManager;
    long _listType = 0;
    std::vector<std::shared_ptr<MsgModel>> _dataArray;
    std::weak_ptr<MsgListTableVCDelegate> delegate_;
    int _pendingReadPasses = 0;
};
