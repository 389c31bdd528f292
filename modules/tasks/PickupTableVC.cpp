/*
 * Drives one paged list of pickup tasks of a given type. viewWillAppear and a pull-down ask the
 * store for a fresh count and the first page, and a pull-up asks for the page that starts at the
 * current row count. Every request goes through loadPickupDataIsAddMore, whose callback posts the
 * page to the main queue. There applyPage drops the page if a newer first-page load has begun,
 * marks its tasks read, replaces or extends _pickupArray and reloads the table. Cells are tagged
 * with their row so a phone tap can find its model, and selecting a row pushes that task's detail
 * with this list as its delegate.
 */
#include "modules/tasks/PickupTableVC.h"

#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/PickupModel.h"
#include "Common/stores/PickupReceiverManager.h"
#include "Common/widgets/CallWebView.h"
#include "modules/tasks/MsgPageView.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<PickupTableVC> PickupTableVC::initWithType(int type)
{
    // Only the type is stored here; the store lookup and the table setup wait for viewDidLoad.
    std::shared_ptr<PickupTableVC> list(new PickupTableVC());
    list->initWithStyle(platform::UITableViewStylePlain);
    list->_currentType = type;
    return list;
}

std::optional<std::string> PickupTableVC::getCurrentQMAKeyWithType(int type)
{
    if (type == 1)
        return "quhuo1";
    if (type == 2)
        return "quhuo2";
    return std::nullopt;
}

void PickupTableVC::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    // Resets the count and rows and takes the shared store; every later load goes through
    // _pickupManager, so this must run before any of them.
    _totalNumber = 0;
    _pickupArray.clear();
    _pickupManager = PickupReceiverManager::sharedPickupReceiverManager();
    const auto table = tableView();
    table->setBackgroundColor(TaskScreens::listBackground());
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    const auto self = sharedAs<PickupTableVC>();
    platform::UIScrollViewMJRefresh::addHeaderWithTarget(table, self, &PickupTableVC::headerRereshing);
    platform::UIScrollViewMJRefresh::addFooterWithTarget(table, self, &PickupTableVC::footerRereshing);
    addCallView();
}

void PickupTableVC::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    initPickupTable();
    // Sent on each appearance once the reload has been requested, not after its page lands.
    MsgPageView::send(getCurrentQMAKeyWithType(_currentType), "home");
}

void PickupTableVC::addCallView()
{
    _callView = CallWebView::create();
    tableView()->addSubview(_callView);
}

void PickupTableVC::initPickupTable()
{
    // viewDidLoad is the only shown code that sets _pickupManager, so view() is asked for while it
    // is still unset, before the store is used.
    if (!_pickupManager)
        view();
    // Same steps as a pull-down: count again, clear the rows, then request the first page at
    // offset 0.
    _totalNumber = _pickupManager->getPickupModelTotal(_currentType);
    _pickupArray.clear();
    loadPickupDataIsAddMore(false);
}

void PickupTableVC::headerRereshing()
{
    // Counted again, so a task that came since the list appeared can be paged to.
    _totalNumber = _pickupManager->getPickupModelTotal(_currentType);
    _pickupArray.clear();
    loadPickupDataIsAddMore(false);
}

void PickupTableVC::footerRereshing()
{
    const auto table = tableView();
    // The footer is hidden first and shown again only when more remains. For example, 23 counted
    // with 20 shown requests the page at offset 20, while 23 shown leaves it hidden and sends no
    // request.
    platform::UIScrollViewMJRefresh::setFooterHidden(table, true);
    if (static_cast<int>(_pickupArray.size()) < _totalNumber) {
        platform::UIScrollViewMJRefresh::setFooterHidden(table, false);
        loadPickupDataIsAddMore(true);
    }
}

void PickupTableVC::loadPickupDataIsAddMore(bool addMore)
{
    if (!_pickupManager)
        view();
    // A first-page load starts a new numbered load; the pages of earlier ones are stale.
    if (!addMore)
        ++loadNumber_;
    // The load number is captured by value so the page can be checked against loadNumber_ when it
    // arrives.
    const unsigned long load = loadNumber_;
    std::weak_ptr<PickupTableVC> weak = sharedAs<PickupTableVC>();
    // The offset is the current row count: 0 after a clear and 10 after one full page, so appended
    // pages follow on without overlap.
    _pickupManager->asynPickupData(_currentType, static_cast<int>(_pickupArray.size()), pageSize,
        [weak, load, addMore](std::vector<std::shared_ptr<PickupModel>> page) {
            // The store's queue: only the page goes to the main queue, without waiting for it, and
            // the list is taken there, if it still exists.
            platform::DispatchQueue::mainQueue()->async(
                platform::bindWeak(weak, &PickupTableVC::applyPage, load, addMore, std::move(page)));
        });
}

void PickupTableVC::applyPage(unsigned long load, bool addMore, const std::vector<std::shared_ptr<PickupModel>>& page)
{
    // A page from an overtaken appearance or pull-down changes nothing, not even appliedPages_.
    if (load != loadNumber_)
        return;
    ++appliedPages_;
    // The page's tasks are marked read and saved before they are shown, so the badge count sent to
    // the delegate already leaves them out.
    updateUnreadPickupStatus(page);
    // A first page replaces whatever rows are present when it lands; a later page is appended.
    if (!addMore)
        _pickupArray.clear();
    _pickupArray.insert(_pickupArray.end(), page.begin(), page.end());
    refreshTableView(addMore);
}

void PickupTableVC::updateUnreadPickupStatus(const std::vector<std::shared_ptr<PickupModel>>& page)
{
    for (const auto& task : page) {
        task->setUnreadPickup(false);
        _pickupManager->updatePickupModel(task);
    }
    // Only a list with a live delegate reports the count, and it does so once per page, after the
    // whole page is saved.
    if (const auto screen = delegate_.lock())
        screen->showPickupBadgeNume(std::to_string(_pickupManager->getUnreadPickupNumber()));
}

void PickupTableVC::refreshTableView(bool addMore)
{
    const auto table = tableView();
    // Ends whichever refresh control started the load; on an appended page the footer stays as
    // footerRereshing left it.
    if (addMore) {
        platform::UIScrollViewMJRefresh::footerEndRefreshing(table);
    } else {
        platform::UIScrollViewMJRefresh::headerEndRefreshing(table);
        // A first page shows the footer again while there is more to page to.
        platform::UIScrollViewMJRefresh::setFooterHidden(table, static_cast<int>(_pickupArray.size()) >= _totalNumber);
    }
    table->reloadData();
}

platform::CGFloat PickupTableVC::getTableCellHeight(const std::optional<std::string>& address)
{
    const platform::CGFloat h = TaskScreens::addressTextHeight(address);
    // Below 14 (no address or one short line) the height is fixed at 125; from 14 up it is the
    // text plus 116, so 30 gives 146 and exactly 14 gives 130.
    return h >= 14 ? h + 116 : 125;
}

void PickupTableVC::telephoneCall(const std::shared_ptr<PickupCell>& cell)
{
    // The tag is the row set in tableViewCellForRowAtIndexPath. A null cell or an out-of-range tag
    // skips the call, but the click event below is still sent.
    const long index = cell ? cell->tag() : -1;
    if (index >= 0 && index < static_cast<long>(_pickupArray.size())) {
        const auto& model = _pickupArray[static_cast<std::size_t>(index)];
        // The call count is raised, saved and redrawn in this cell before dialling; a task with no
        // number dials an empty string.
        model->setCallPhoneNum(model->callPhoneNum() + 1);
        _pickupManager->updatePickupModel(model);
        cell->setPickupCellWithModel(model);
        _callView->callTelephoneWithNumber(model->customTel().value_or(""));
    }
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|10",
        getCurrentQMAKeyWithType(_currentType).value_or(""), "");
}

void PickupTableVC::showPickupTableWithType(int /*type*/)
{
    // Forwarded to the delegate whatever the type; a list without a delegate ignores it.
    if (const auto screen = delegate_.lock())
        screen->showPickupTableDoneVC();
}

long PickupTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_pickupArray.size());
}

std::shared_ptr<platform::UITableViewCell> PickupTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    // A reused cell keeps the delegate set when it was created, but its tag and model are set on
    // every call because it may have held another row.
    auto cell = std::dynamic_pointer_cast<PickupCell>(
        tableView->dequeueReusableCellWithIdentifier(PickupCell::reuseIdentifier));
    if (!cell) {
        cell = PickupCell::create(platform::UITableViewCellStyleDefault, std::string(PickupCell::reuseIdentifier));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
        cell->setDelegate(std::static_pointer_cast<PickupCellDelegate>(sharedAs<PickupTableVC>()));
    }
    cell->setTag(indexPath.row());
    if (indexPath.row() >= 0 && indexPath.row() < static_cast<long>(_pickupArray.size()))
        cell->setPickupCellWithModel(_pickupArray[static_cast<std::size_t>(indexPath.row())]);
    return cell;
}

std::optional<platform::CGFloat> PickupTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                     platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    // Rows outside the array get 125, the same height as a short address.
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<long>(_pickupArray.size()))
        return 125;
    return getTableCellHeight(_pickupArray[static_cast<std::size_t>(indexPath.row())]->customAddress());
}

void PickupTableVC::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<long>(_pickupArray.size()))
        return;
    // The detail gets this list's type, the row's model and this list as its delegate, so a
    // finished or stopped task comes back through showPickupTableWithType.
    auto detail = PickupInfoVC::initPickupInfoWithType(_currentType);
    detail->setPickupInfomodel(_pickupArray[static_cast<std::size_t>(indexPath.row())]);
    detail->setDelegate(std::static_pointer_cast<PickupInfoVCDelegate>(sharedAs<PickupTableVC>()));
    if (const auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}
