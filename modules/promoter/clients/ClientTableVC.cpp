#include "modules/promoter/clients/ClientTableVC.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/clients/ClientCell.h"
#include "modules/promoter/clients/ClientDetailVC.h"
#include "modules/promoter/clients/ExperienceVC.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace {

// The rows: title, count key in the reply's `data`, icon and the count's font size.
const struct {
    const char* title;
    const char* key;
    const char* icon;
    platform::CGFloat fontSize;
} kClientRows[] = {
    { "本周新增客户（个）", "numOfWeek", "week_icon", 75 },
    { "本月新增客户（个）", "numOfMonth", "month_icon", 57 },
    { "客户总数（个）", "numOfAll", "all_icon", 50 },
};

} // namespace

std::shared_ptr<ClientTableVC> ClientTableVC::create()
{
    std::shared_ptr<ClientTableVC> controller(new ClientTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

ClientTableVC::~ClientTableVC()
{
    // The session would otherwise keep the manager; a running request completes as cancelled and
    // its completion finds no screen.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void ClientTableVC::viewDidLoad()
{
    platform::UITableViewController::viewDidLoad();
    view()->setBackgroundColor(platform::UIColor::rgb255(239, 243, 244));
    setTitle(std::string("我的客户"));
    titleArray_.clear();
    for (const auto& row : kClientRows)
        titleArray_.emplace_back(row.title);
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<ClientTableVC>());
    const auto table = tableView();
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    const platform::CGFloat width = table->frame().size.width;
    auto header = platform::UIView::create({ 0, 0, width, 13 });
    header->setBackgroundColor(platform::UIColor::clearColor());
    header->addSubview(CommissionScreens::filledView({ 0, 12.5, width, 0.5 }, CommissionScreens::hairlineColor()));
    table->setTableHeaderView(header);
    addNavItem();
    requestClientData();
}

void ClientTableVC::viewWillAppear(bool animated)
{
    platform::UITableViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("kehu1", "home");
}

void ClientTableVC::addNavItem()
{
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame({ 35, 0, 40, 35 });
    button->setBackgroundColor(platform::UIColor::clearColor());
    button->setTitle(std::string("经验"), platform::UIControlStateNormal);
    button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(15));
    button->setTintColor(platform::UIColor::whiteColor());
    button->addTarget(sharedAs<ClientTableVC>(), &ClientTableVC::rightButton, platform::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(button));
}

void ClientTableVC::rightButton()
{
    if (const auto navigation = navigationController())
        navigation->pushViewController(ExperienceVC::create(), true);
}

void ClientTableVC::requestClientData()
{
    if (!vcNetManger_)
        view();
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getCustomerInfo(), sharedAs<ClientTableVC>(),
        &ClientTableVC::handleClientReply);
}

void ClientTableVC::handleClientReply(const std::optional<nlohmann::json>& reply)
{
    if (!HVKReplyEnvelope::isSuccess(reply))
        return;
    dataDict_ = HVKReplyEnvelope::dataDictionary(reply);
    tableView()->reloadData();
}

std::string ClientTableVC::numberTextOf(const std::optional<nlohmann::json>& data, const std::string& key)
{
    const auto text = data ? YRSafeCategory::stringForKeySafe(*data, key) : std::nullopt;
    if (!text || !(platform::NSString::floatValue(*text) > 0))
        return ClientCell::encouragement;
    return std::to_string(platform::NSString::integerValue(*text));
}

long ClientTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(titleArray_.size());
}

std::shared_ptr<platform::UITableViewCell> ClientTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<ClientCell>(tableView, ClientCell::reuseIdentifier);
    const long row = indexPath.row();
    if (row < 0 || row >= static_cast<long>(std::size(kClientRows)))
        return cell;
    const auto& look = kClientRows[row];
    cell->setClientCellTitle(look.title);
    const bool last = row == static_cast<long>(std::size(kClientRows)) - 1;
    cell->setClientCellNumber(numberTextOf(dataDict_, look.key), look.icon, look.fontSize, last);
    return cell;
}

std::optional<platform::CGFloat> ClientTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                     platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return ClientCell::rowHeight;
}

void ClientTableVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    // The row is the period: 0 this week, 1 this month, 2 all.
    auto detail = ClientDetailVC::create();
    detail->setSelectType(indexPath.row());
    if (const auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}
