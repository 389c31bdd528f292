#pragma once

// The profile screen, root of the fourth tab: a banner with the promoter's name and cooperation
// point, a menu of two sections that opens the personal pages, the feedback form, the update
// check and the download page, and the logout button under the menu. Every page it opens is pushed
// with the tab bar hidden. The person info is fetched again each time the screen appears, while a
// pin is signed in; a failed fetch keeps the header as it was.
//
// The update client is made on the first check and serves every later one; this screen is its
// delegate (held weakly by the client). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/update/CheckUpdateFinishedDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class CheckUpdateClient;
class VcNetManager;

namespace platform {
class MBProgressHUD;
class UIButton;
class UILabel;
}

class MineVC : public platform::UIViewController,
               public CheckUpdateFinishedDelegate,
               public platform::UITableViewDataSource,
               public platform::UITableViewDelegate,
               public platform::UIActionSheetDelegate {
public:
    // A menu row: its text, the name of the method it runs, its icon.
    struct MenuRow {
        std::string title;
        std::string action;
        std::string img;
    };

    // +[MineVC new]
    static std::shared_ptr<MineVC> create();
    ~MineVC() override;

    void initCellData();
    void addTableView();
    void addLoadingView();
    void asynRequestloadData();
    // What the person-info request does with its reply (nothing when it is not a success).
    void handlePersonInfoReply(const std::optional<nlohmann::json>& reply);

    // The menu's targets.
    void toMyInfo();
    void toOnline();
    void toMyContract();
    void toIntroduce();
    void toFeedBack();
    void toUpdate();
    void toDownload();
    // Whether the screen has a method of that name, and running it.
    bool respondsToAction(const std::string& action) const;
    void performAction(const std::string& action);

    void logOutBtnClickedDown();
    void logOutBtnClicked();

    // CheckUpdateFinishedDelegate
    void checkUpdateFinishedWithMsg(const std::string& msg) override;
    void closeHudView() override;

    // UITableViewDataSource, UITableViewDelegate
    long numberOfSectionsInTableView(const std::shared_ptr<platform::UITableView>& tableView) override;
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForHeaderInSection(const std::shared_ptr<platform::UITableView>&
                                                                           tableView,
        long section) override;
    std::shared_ptr<platform::UIView> tableViewViewForHeaderInSection(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        long section) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(const std::shared_ptr<platform::UIActionSheet>& actionSheet,
        long buttonIndex) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::vector<std::vector<MenuRow>>& sectionsArray() const { return _sectionsArray; }
    const std::shared_ptr<platform::UILabel>& userNameLab() const { return _userNameLab; }
    const std::shared_ptr<platform::UILabel>& cooperationNameLab() const { return _cooperationNameLab; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::UIButton>& logOutButton() const { return logOutButton_; }
    const std::shared_ptr<platform::MBProgressHUD>& mbHud() const { return _mbHud; }
    const std::shared_ptr<CheckUpdateClient>& updateClient() const { return _updateClient; }
    const std::shared_ptr<VcNetManager>& netManager() const { return _vcNetManger; }

protected:
    MineVC() = default;

private:
    void pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen);

    std::shared_ptr<platform::UILabel> _userNameLab;
    std::shared_ptr<platform::UILabel> _cooperationNameLab;
    std::vector<std::vector<MenuRow>> _sectionsArray;
    std::shared_ptr<CheckUpdateClient> _updateClient;
    std::shared_ptr<platform::MBProgressHUD> _mbHud;
    std::shared_ptr<VcNetManager> _vcNetManger;
    std::shared_ptr<platform::UITableView> tableView_;
    std::shared_ptr<platform::UIButton> logOutButton_;
};
