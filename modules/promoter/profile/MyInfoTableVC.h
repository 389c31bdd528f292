#pragma once

// "我的信息": the signed-in promoter's personal data (avatar, name, cooperation point, its number
// and bar code, account, phone) on a white panel, and under it the promotion and delivery areas as
// wrapped lines in two blocks of a second panel; all on a scroll view. One person-info request when
// the view loads; the bar code is loaded straight from the service's download address.
//
// When the promotion block grows it pushes the delivery block down to 15 pt under it, as when the
// delivery block grows itself, so the blocks never overlap. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UIViewController.h"

class VcNetManager;

namespace platform {
class UIImageView;
class UILabel;
class UIScrollView;
}

class MyInfoTableVC : public platform::UIViewController {
public:
    static std::shared_ptr<MyInfoTableVC> create();
    ~MyInfoTableVC() override;

    void addUserBGView();
    void addHeaderView();
    void addBottomView();
    void asynRequestloadData();
    // What the person-info request does with its reply (nothing when it is not a success).
    void handlePersonInfoReply(const std::optional<nlohmann::json>& reply);
    void asynRequestloadCooperationNumImageWith(const std::string& cooperationCode);
    void refreshView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return _backgroundSV; }
    const std::shared_ptr<platform::UIView>& headerView() const { return _headerView; }
    const std::shared_ptr<platform::UIView>& bottomView() const { return _bottomView; }
    const std::shared_ptr<platform::UIView>& popularizeViewBG() const { return _popularizeViewBG; }
    const std::shared_ptr<platform::UIView>& deliveryViewBG() const { return _deliveryViewBG; }
    const std::shared_ptr<platform::UIView>& bottomMiddleLine() const { return _bottomMiddleLine; }
    const std::shared_ptr<platform::UIView>& bottomEndLine() const { return _bottomEndLine; }
    const std::shared_ptr<platform::UIImageView>& userIcon() const { return _userIcon; }
    const std::shared_ptr<platform::UILabel>& nameLab() const { return _nameLab; }
    const std::shared_ptr<platform::UILabel>& institutionsLab() const { return _institutionsLab; }
    const std::shared_ptr<platform::UILabel>& accountLab() const { return _accountLab; }
    const std::shared_ptr<platform::UILabel>& cooperationNumLab() const { return _cooperationNumLab; }
    const std::shared_ptr<platform::UILabel>& phoneLab() const { return _phoneLab; }
    const std::shared_ptr<platform::UIImageView>& cooperationNumIV() const { return _cooperationNumIV; }
    const std::vector<std::string>& popularizeArray() const { return _popularizeArray; }
    const std::vector<std::string>& deliveryArray() const { return _deliveryArray; }

    const std::shared_ptr<VcNetManager>& netManager() const { return _vcNetManger; }

protected:
    MyInfoTableVC() = default;

private:
    // Lays the area labels of one list out in its block (tags from `firstTag`); answers the
    // height the block needs.
    platform::CGFloat layOutAreas(const std::shared_ptr<platform::UIView>& block, const std::vector<std::string>& areas,
        long firstTag);

    std::shared_ptr<platform::UIScrollView> _backgroundSV;
    std::shared_ptr<platform::UIView> _headerView;
    std::shared_ptr<platform::UIView> _bottomView;
    std::shared_ptr<platform::UIView> _popularizeViewBG;
    std::shared_ptr<platform::UIView> _deliveryViewBG;
    std::shared_ptr<platform::UIView> _bottomMiddleLine;
    std::shared_ptr<platform::UIView> _bottomEndLine;
    std::shared_ptr<platform::UIImageView> _userIcon;
    std::shared_ptr<platform::UILabel> _nameLab;
    std::shared_ptr<platform::UILabel> _institutionsLab;
    std::shared_ptr<platform::UILabel> _accountLab;
    std::shared_ptr<platform::UILabel> _cooperationNumLab;
    std::shared_ptr<platform::UILabel> _phoneLab;
    std::shared_ptr<platform::UILabel> _cooperationNumTitleLab;
    std::shared_ptr<platform::UIImageView> _cooperationNumIV;
    std::vector<std::string> _popularizeArray;
    std::vector<std::string> _deliveryArray;
    std::shared_ptr<VcNetManager> _vcNetManger;
};
