#include "modules/tasks/MsgListTableVC.h"

#include "Common/models/MsgModel.h"
#include "Common/stores/MessageManager.h"
#include "modules/tasks/MsgCell.h"
#include "modules/tasks/MsgPageView.h"
#include "modules/tasks/SystemMsgDetailVC.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarItem.h"

std::shared_ptr<MsgListTableVC> MsgListTableVC::initWithType(long type)
{
    std::shared_ptr<MsgListTableVC> list(new MsgListTableVC());
    list->initWithStyle(platform::UITableViewStylePlain);
    list->_listType = type;
    return list;
}

std::optional<std::string> MsgListTableVC::getCurrentQMAKeyWithType(long type)
{
    if (type == 1)
        return "xiaoxi1";
    if (type == 2)
        return "xiaoxi2";
    return std::nullopt;
}

void MsgListTableVC::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    const auto table = tableView();
    const platform::CGFloat w = table->frame().size.width;
    table->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    _dataArray.clear();
    _msgManager = MessageManager::sharedMessageManager();

    const auto header = platform::UIView::create({ 0, 0, w, 13 });
    header->setBackgroundColor(platform::UIColor::clearColor());
    const auto hairline = platform::UIView::create({ 0, 12.5, w, 0.5 });
    hairline->setBackgroundColor(platform::UIColor::rgb255(222, 227, 228));
    header->addSubview(hairline);
    table->setTableHeaderView(header);

    platform::UIScrollViewMJRefresh::addHeaderWithTarget(table, sharedAs<MsgListTableVC>(),
        &MsgListTableVC::headerRereshing);
}

void MsgListTableVC::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    loadRequestMesage();
    MsgPageView::send(getCurrentQMAKeyWithType(_listType), "home");
}

void MsgListTableVC::viewWillDisappear(bool animated) { UITableViewController::viewWillDisappear(animated); }

void MsgListTableVC::loadRequestMesage()
{
    FL_ASSERT_MAIN_THREAD();
    if (!_msgManager)
        _msgManager = MessageManager::sharedMessageManager();
    _dataArray = _msgManager->getAllMessageModelWithType(_listType);
    // Company notices count as read as soon as their list has loaded; system messages only when
    // the person turns to their tab.
    if (!_dataArray.empty() && _listType == 1)
        updateUnreadMessageState(_dataArray);
    const auto table = tableView();
    table->setHidden(_dataArray.empty());
    table->reloadData();
    platform::UIScrollViewMJRefresh::headerEndRefreshing(table);
}

void MsgListTableVC::headerRereshing() { loadRequestMesage(); }

void MsgListTableVC::refreshUnreadMessageState() { updateUnreadMessageState(_dataArray); }

void MsgListTableVC::updateUnreadMessageState(const std::vector<std::shared_ptr<MsgModel>>& rows)
{
    FL_ASSERT_MAIN_THREAD();
    if (!_msgManager)
        _msgManager = MessageManager::sharedMessageManager();
    // Copies, made here: the table reads the shown models while the pass runs, and the store
    // writes a row by its message id, so a copy marks the same row.
    std::vector<std::shared_ptr<MsgModel>> copies;
    copies.reserve(rows.size());
    for (const auto& row : rows) {
        if (row)
            copies.push_back(std::make_shared<MsgModel>(*row));
    }
    // The pass holds the store weakly and takes it for one write at a time: the store belongs to
    // the application's process and is not kept alive by a pass that outlives it. The list is
    // held weakly too, and locked only on the main queue: a list released before its pass ends
    // is not refreshed.
    ++_pendingReadPasses;
    platform::DispatchQueue::globalQueue()->async(
        [copies = std::move(copies), update = platform::bindWeak(_msgManager, &MessageManager::updateMsgModel),
            finish = platform::bindWeak(sharedAs<MsgListTableVC>(), [](MsgListTableVC& self) {
                --self._pendingReadPasses;
                self.refreshUnreadMessageView();
            })] {
            for (const auto& copy : copies) {
                copy->setUnreadMessage(false);
                update(copy);
            }
            platform::DispatchQueue::mainQueue()->async(finish);
        });
}

void MsgListTableVC::refreshUnreadMessageView()
{
    FL_ASSERT_MAIN_THREAD();
    if (!_msgManager)
        _msgManager = MessageManager::sharedMessageManager();
    const long announcements = _msgManager->getAnnouncementUnreadMessageNumber();
    const long systemMessages = _msgManager->getSystemUnreadMessageNumber();
    const long total = announcements + systemMessages;
    if (const auto navigation = navigationController())
        navigation->tabBarItem()->setBadgeValue(
            total > 0 ? std::optional<std::string>(std::to_string(total)) : std::nullopt);
    if (const auto listener = delegate_.lock())
        listener->showBadgeNumeArray({ std::to_string(announcements), std::to_string(systemMessages) });
}

long MsgListTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_dataArray.size());
}

std::shared_ptr<platform::UITableViewCell> MsgListTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell
        = std::dynamic_pointer_cast<MsgCell>(tableView->dequeueReusableCellWithIdentifier(MsgCell::reuseIdentifier));
    if (!cell) {
        cell = MsgCell::create(platform::UITableViewCellStyleDefault, std::string(MsgCell::reuseIdentifier));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    }
    const auto count = static_cast<long>(_dataArray.size());
    if (indexPath.row() >= 0 && indexPath.row() < count)
        cell->setMsgCellDataWithModel(*_dataArray[indexPath.row()], indexPath.row() == count - 1);
    return cell;
}

std::optional<platform::CGFloat> MsgListTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return MsgCell::rowHeight;
}

void MsgListTableVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<long>(_dataArray.size()))
        return;
    // The detail is pushed over the lists with the tab bar kept; the row stays unread.
    const auto detail = SystemMsgDetailVC::initWithType(_listType);
    detail->setMessageModel(_dataArray[indexPath.row()]);
    if (const auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}
