#pragma once

// The messages screen, root of the third tab: the company notices ("企业公告") and the system
// messages ("系统消息") in a tab container, each list's unread count as a badge on its tab, and
// the title image laid on the navigation bar while the lists show (a pushed message detail shares
// that bar, so the image hides while the screen is covered).
//
// Read marks happen at three moments: when the company notices load, when the person turns to a
// list (its rows), and when a notice poll arrives while this screen is on top (the selected
// list's rows, through refreshNavBarBadgeNume).
//
// Made once with the tab bar and kept with it; it owns the container, which owns the lists. Main
// thread only.

#include <memory>
#include <string>
#include <vector>

#include "Common/widgets/QHNavTabBarVC.h"
#include "modules/tasks/MsgListTableVC.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIImageView;
} // namespace platform

class MsgVC : public platform::UIViewController, public QHNavTabBarVcDelegate, public MsgListTableVCDelegate {
public:
    // +[MsgVC new]
    static std::shared_ptr<MsgVC> create();

    // The selected list's rows become read and every badge is recounted.
    void refreshNavBarBadgeNume();
    // QHNavTabBarVcDelegate: the list turned to has its rows marked read.
    void barChangeTo(int index) override;
    // MsgListTableVCDelegate: the per-list badges.
    void showBadgeNumeArray(const std::vector<std::string>& numbers) override;

    const std::shared_ptr<QHNavTabBarVC>& navTabBar() const { return _navTabBar; }
    const std::shared_ptr<platform::UIImageView>& navIV() const { return _navIV; }
    // The two lists: company notices, then system messages.
    const std::vector<std::shared_ptr<MsgListTableVC>>& vcs() const { return _vcs; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    MsgVC() = default;

private:
    std::shared_ptr<QHNavTabBarVC> _navTabBar;
    std::shared_ptr<platform::UIImageView> _navIV;
    std::vector<std::shared_ptr<MsgListTableVC>> _vcs;
};
