/*
 * Runs the profile home screen. It shows a banner header with the user's name and cooperation, two
 * sections of menu rows, and a log-out button in the footer. Each row names an action. A tap looks
 * the name up in a fixed table and runs the matching method on a later turn of the main loop. Most
 * actions push a screen with the bottom bar hidden; the update action shows a progress view and
 * checks through a lazily made client. viewWillAppear reloads the person info whenever a user pin
 * exists and hides the navigation bar, and viewWillDisappear shows the bar again.
 */
#include "modules/promoter/profile/MineVC.h"

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/models/PersonInfoModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/NetHUDView.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/update/CheckUpdateClient.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/profile/AboutVC.h"
#include "modules/promoter/profile/BusinessVC.h"
#include "modules/promoter/profile/ContractTableVC.h"
#include "modules/promoter/profile/FeedBackVC.h"
#include "modules/promoter/profile/MineCell.h"
#include "modules/promoter/profile/MyInfoTableVC.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

using platform::CGRectMake;

namespace {

// The log-out button's resting colour; logOutBtnClickedDown swaps in a darker one while the button
// is pressed.
platform::UIColor mineLogoutRed() { return platform::UIColor::rgb255(232, 76, 61); }

} // namespace

std::shared_ptr<MineVC> MineVC::create()
{
    std::shared_ptr<MineVC> controller(new MineVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

MineVC::~MineVC()
{
    // The session would otherwise keep the manager; running requests complete as cancelled.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

void MineVC::viewDidLoad()
{
    view()->setBackgroundColor(platform::UIColor::rgb255(240, 243, 244));
    // Made before any request, because asynRequestloadData dereferences it.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<MineVC>());
    // The rows must exist before the table is added, since the table asks its data source for
    // them.
    initCellData();
    addTableView();
    addLoadingView();
}

void MineVC::initCellData()
{
    // Each row holds a title, an action name and an icon image. A name that mineActionNamed does
    // not list makes its row do nothing when tapped.
    _sectionsArray = {
        {
            { "我的信息", "toMyInfo", "myinformation_icon" },
            { "推广链接", "toOnline", "online_icon" },
            { "我的合同", "toMyContract", "contract_icon" },
            { "业务介绍", "toIntroduce", "introduce_icon" },
        },
        {
            { "意见反馈", "toFeedBack", "feedBack_icon" },
            { "检查更新", "toUpdate", "update_icon" },
            { "扫码下载禾岭通", "toDownload", "downloadApp_icon" },
        },
    };
}

void MineVC::addTableView()
{
    const auto width = ProfileStyle::screenWidth();
    const auto height = ProfileStyle::screenHeight();
    tableView_ = platform::UITableView::create(CGRectMake(0, 0, width, height), platform::UITableViewStylePlain);
    tableView_->setBackgroundColor(platform::UIColor::clearColor());
    // No separators, because each MineCell draws its own hairlines.
    tableView_->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    tableView_->setDataSource(std::static_pointer_cast<platform::UITableViewDataSource>(sharedAs<MineVC>()));
    tableView_->setDelegate(std::static_pointer_cast<platform::UITableViewDelegate>(sharedAs<MineVC>()));
    view()->addSubview(tableView_);

    auto header = platform::UIView::create(CGRectMake(0, 0, width, 200));
    auto banner = platform::UIImageView::create(header->bounds());
    banner->setImage(platform::UIImage::imageNamed("top_banner"));
    header->addSubview(banner);
    // The name is centred at y 150 in the 200 point header, and the cooperation line sits 7 below
    // it at y 175.
    _userNameLab
        = ProfileStyle::label(CGRectMake((width - 200) / 2, 150, 200, 18), "", 18, platform::UIColor::whiteColor());
    _userNameLab->setTextAlignment(platform::NSTextAlignmentCenter);
    header->addSubview(_userNameLab);
    _cooperationNameLab = ProfileStyle::label(CGRectMake(0, CGRectGetMaxY(_userNameLab->frame()) + 7, width, 14), "",
        14, platform::UIColor::whiteColor());
    _cooperationNameLab->setTextAlignment(platform::NSTextAlignmentCenter);
    header->addSubview(_cooperationNameLab);
    tableView_->setTableHeaderView(header);

    auto footer = platform::UIView::create(CGRectMake(0, 0, width, 133));
    // A 290 point button centred in the 133 point footer, 13 points from its top.
    logOutButton_ = platform::UIButton::create(CGRectMake((width - 290) / 2, 13, 290, 40));
    logOutButton_->layer().setCornerRadius(4);
    logOutButton_->setBackgroundColor(mineLogoutRed());
    logOutButton_->setTitle("退出登录", platform::UIControlStateNormal);
    logOutButton_->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    logOutButton_->setTitleColor(ProfileStyle::grey(186), platform::UIControlStateHighlighted);
    // Touch down darkens the button; lifting inside restores the colour and opens the sheet.
    logOutButton_->addTarget(sharedAs<MineVC>(), &MineVC::logOutBtnClickedDown, platform::UIControlEventTouchDown);
    logOutButton_->addTarget(sharedAs<MineVC>(), &MineVC::logOutBtnClicked, platform::UIControlEventTouchUpInside);
    footer->addSubview(logOutButton_);
    tableView_->setTableFooterView(footer);
}

void MineVC::addLoadingView()
{
    // No delegate on the progress view: a tap on it does nothing, so it blocks a second check.
    _mbHud = platform::MBProgressHUD::createWithView(view());
    _mbHud->setMode(platform::MBProgressHUDModeCustomView);
    _mbHud->setCustomView(NetHUDView::create());
    // Starts hidden without animation; toUpdate shows it.
    _mbHud->hide(false);
    view()->addSubview(_mbHud);
}

void MineVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // A request is sent on every appearance, but only while a user pin exists.
    if (CFunction::getUserPin())
        asynRequestloadData();
    setEdgesForExtendedLayout(platform::UIRectEdgeNone);
    // The screen shows its own header, so the bar is hidden here and shown again in
    // viewWillDisappear for the pushed screens.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    ProfileStyle::sendPageView("wode", "home");
}

void MineVC::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void MineVC::asynRequestloadData()
{
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getPersonInfo(), sharedAs<MineVC>(),
        &MineVC::handlePersonInfoReply);
}

void MineVC::handlePersonInfoReply(const std::optional<nlohmann::json>& reply)
{
    const auto person = PersonInfoModel::modelWithReply(reply);
    // With no model, the labels keep whatever they showed before.
    if (!person)
        return;
    _userNameLab->setText(person->staffName().value_or(""));
    // A missing name or code shows as the literal "(null)". For example, name "A" with no code
    // gives "A（(null)）".
    _cooperationNameLab->setText(
        person->cooperationName().value_or("(null)") + "（" + person->cooperationCode().value_or("(null)") + "）");
}

void MineVC::pushHidingBottomBar(const std::shared_ptr<platform::UIViewController>& screen)
{
    // Set before the push, so the pushed screen opens without the bottom bar.
    screen->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void MineVC::toMyInfo() { pushHidingBottomBar(MyInfoTableVC::create()); }

void MineVC::toOnline() { pushHidingBottomBar(LinkTableVC::create()); }

void MineVC::toMyContract() { pushHidingBottomBar(ContractTableVC::create()); }

void MineVC::toIntroduce() { pushHidingBottomBar(BusinessVC::create()); }

void MineVC::toFeedBack() { pushHidingBottomBar(FeedBackVC::create()); }

void MineVC::toDownload() { pushHidingBottomBar(AboutVC::create()); }

void MineVC::toUpdate()
{
    // The client is made once and reused, and its delegate is set only at that point.
    if (!_updateClient) {
        _updateClient = CheckUpdateClient::create();
        _updateClient->setDelegate(std::static_pointer_cast<CheckUpdateFinishedDelegate>(sharedAs<MineVC>()));
    }
    // Brought to the front so the table cannot cover it.
    view()->bringSubviewToFront(_mbHud);
    _mbHud->show(true);
    _updateClient->checkUpdate();
}

// Hides the progress view with animation.
void MineVC::closeHudView() { _mbHud->hide(true); }

void MineVC::checkUpdateFinishedWithMsg(const std::string& msg)
{
    // The message is wrapped in JSON for the emptiness check, and only a non-empty message gets an
    // alert.
    if (!CFunction::isEmptyForStr(nlohmann::json(msg)))
        CustomAlertView::showAlertMessage(msg, [](bool) {});
}

namespace {

using MineAction = void (MineVC::*)();

// The methods a menu row may name.
MineAction mineActionNamed(const std::string& name)
{
    // A linear search of the seven names. An unknown name gives nullptr, which respondsToAction
    // reports as false and performAction skips.
    const std::pair<const char*, MineAction> actions[] = {
        { "toMyInfo", &MineVC::toMyInfo },
        { "toOnline", &MineVC::toOnline },
        { "toMyContract", &MineVC::toMyContract },
        { "toIntroduce", &MineVC::toIntroduce },
        { "toFeedBack", &MineVC::toFeedBack },
        { "toUpdate", &MineVC::toUpdate },
        { "toDownload", &MineVC::toDownload },
    };
    for (const auto& [actionName, action] : actions)
        if (name == actionName)
            return action;
    return nullptr;
}

} // namespace

bool MineVC::respondsToAction(const std::string& action) const { return mineActionNamed(action) != nullptr; }

void MineVC::performAction(const std::string& action)
{
    if (const auto method = mineActionNamed(action))
        (this->*method)();
}

void MineVC::logOutBtnClickedDown() { logOutButton_->setBackgroundColor(platform::UIColor::rgb255(192, 60, 47)); }

void MineVC::logOutBtnClicked()
{
    logOutButton_->setBackgroundColor(mineLogoutRed());
    // A sheet with a cancel button and one other button, "退出登录". It is shown in the app's window,
    // or in the key window when there is none.
    auto sheet = platform::UIActionSheet::create(std::nullopt,
        std::static_pointer_cast<platform::UIActionSheetDelegate>(sharedAs<MineVC>()), std::string("取消"),
        std::nullopt, { "退出登录" });
    sheet->setActionSheetStyle(platform::UIActionSheetStyleBlackTranslucent);
    const auto appDelegate = AppDelegateInterface::shared();
    auto window = appDelegate ? appDelegate->applicationWindow() : nullptr;
    sheet->showInView(window ? window : platform::UIWindow::keyWindow());
}

void MineVC::actionSheetClickedButtonAtIndex(const std::shared_ptr<platform::UIActionSheet>& actionSheet,
    long buttonIndex)
{
    // Only the first other button, the log-out one, acts; cancel and a null sheet do nothing.
    if (!actionSheet || buttonIndex != actionSheet->firstOtherButtonIndex())
        return;
    if (auto appDelegate = AppDelegateInterface::shared())
        appDelegate->fieldlarkLogout();
}

long MineVC::numberOfSectionsInTableView(const std::shared_ptr<platform::UITableView>&)
{
    return static_cast<long>(_sectionsArray.size());
}

long MineVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long section)
{
    // A section outside the data has no rows.
    if (section < 0 || section >= static_cast<long>(_sectionsArray.size()))
        return 0;
    return static_cast<long>(_sectionsArray[section].size());
}

std::shared_ptr<platform::UITableViewCell> MineVC::tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>& tableView,
    const platform::NSIndexPath& indexPath)
{
    // Cells are reused under the "MineCell" identifier. A reused cell of another type fails the
    // cast, so a new one is made.
    auto cell = std::dynamic_pointer_cast<MineCell>(tableView->dequeueReusableCellWithIdentifier("MineCell"));
    if (!cell) {
        cell = MineCell::create(platform::UITableViewCellStyleDefault, std::string("MineCell"));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    }
    // at() throws for a section or row outside the data.
    const auto& rows = _sectionsArray.at(indexPath.section());
    const auto& row = rows.at(indexPath.row());
    // For example, the second section has three rows, so row 2 is its end and gets the bottom
    // line.
    const bool isEnd = indexPath.row() == static_cast<long>(rows.size()) - 1;
    cell->setMineCellWithTitle(row.title, row.img, indexPath.row() == 0, isEnd);
    cell->setAccessoryType(platform::UITableViewCellAccessoryNone);
    return cell;
}

std::optional<platform::CGFloat> MineVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath&)
{
    // Every row is 44 points high.
    return 44;
}

std::optional<platform::CGFloat> MineVC::tableViewHeightForHeaderInSection(const std::shared_ptr<
                                                                               platform::UITableView>&,
    long)
{
    // A clear 13 point header gives the gap between sections, and the background shows through it.
    return 13;
}

std::shared_ptr<platform::UIView> MineVC::tableViewViewForHeaderInSection(const std::shared_ptr<platform::UITableView>&,
    long)
{
    auto header = platform::UIView::create();
    header->setBackgroundColor(platform::UIColor::clearColor());
    return header;
}

void MineVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
    const platform::NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside the data is deselected and nothing more.
    if (indexPath.section() >= static_cast<long>(_sectionsArray.size())
        || indexPath.row() >= static_cast<long>(_sectionsArray[indexPath.section()].size()))
        return;
    const auto action = _sectionsArray[indexPath.section()][indexPath.row()].action;
    // A name missing from the action table makes the tap do nothing.
    if (!respondsToAction(action))
        return;
    // Runs on a later turn of the main loop, after the selection callback has returned; the pending
    // call keeps the screen alive, as a perform request does.
    platform::DispatchQueue::mainQueue()->async([self = sharedAs<MineVC>(), action] { self->performAction(action); });
}
