/*
 * Builds the overview in viewDidLoad: the three titles from the row table, the help button, a
 * header hairline and a footer of hidden card labels, then the single figures request.
 * handleCommissionReply keeps the reply's "data" object in _dataDict, chooses the footer labels by
 * whether it holds "bankAccount" and reloads the table, and figureTextForRow then reads each row's
 * figure from _dataDict. The row table ties each position to its title, reply key, icon and
 * fallback, so row 0 is yesterday's figure, row 1 this month's and row 2 this month's settled one;
 * taps on rows 1 and 2 push their detail screens.
 */
#include "modules/promoter/commission/CommissionTableView.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/commission/CommissionCell.h"
#include "modules/promoter/commission/CommissionHistoryVC.h"
#include "modules/promoter/commission/MonthVC.h"
#include "modules/promoter/profile/HelpVC.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

namespace {

// One overview row: the title above the figure, the key read from the reply's "data" object, the
// image name handed to the cell and the text shown when there is no positive figure.
struct CommissionOverviewRow {
    const char* title;
    const char* key;
    const char* icon;
    const char* fallback;
};

const CommissionOverviewRow kCommissionOverviewRows[] = {
    { "昨日获赠佣金（单位：元, 请以实际结算为准）", "yesterdayFee", "money_y", "加油推广哦~" },
    { "本月获赠佣金（单位：元, 请以实际结算为准）", "currentMonthFee", "money_tm", "加油推广哦~" },
    { "本月结算佣金（单位：元）", "currentMonthConfirmedFee", "money_lm", "暂未结算" },
};

// Must equal the number of entries in kCommissionOverviewRows, since figureTextForRow and the cell
// setup index that table by any row below it.
constexpr long kCommissionOverviewRowCount = 3;

} // namespace

std::shared_ptr<CommissionTableView> CommissionTableView::create()
{
    std::shared_ptr<CommissionTableView> controller(new CommissionTableView());
    controller->initWithStyle(platform::UITableViewStylePlain);
    return controller;
}

CommissionTableView::~CommissionTableView()
{
    // The session would otherwise keep the manager; a running request completes as cancelled
    // and finds no screen.
    if (netManager_)
        netManager_->invalidateSessionCancelingTasks(true);
}

void CommissionTableView::viewDidLoad()
{
    platform::UITableViewController::viewDidLoad();
    view()->setBackgroundColor(CommissionScreens::pageBackground());
    setTitle("我的佣金");
    // The titles come from the same table as the keys and fallbacks, so the row count taken from
    // _titleArray matches the figures.
    for (const auto& row : kCommissionOverviewRows)
        _titleArray.emplace_back(row.title);
    tableView()->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    addNavItem();
    addTableHeaderAndFooter();
    // Sent last, after the footer labels exist, because the reply handler shows and hides them.
    requestCommissionData();
}

void CommissionTableView::viewWillAppear(bool animated)
{
    platform::UITableViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("yongjin", "home");
}

void CommissionTableView::addNavItem()
{
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame({ 0, 0, 40, 35 });
    button->setBackgroundColor(platform::UIColor::clearColor());
    button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(15));
    button->setTitle("帮助", platform::UIControlStateNormal);
    button->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    button->setTitleColor(CommissionScreens::grey(129), platform::UIControlStateHighlighted);
    // A touch-up calls rightButton, which pushes the help page only when the screen sits in a
    // navigation controller.
    button->addTarget(sharedAs<CommissionTableView>(), &CommissionTableView::rightButton,
        platform::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(button));
}

void CommissionTableView::rightButton()
{
    if (auto navigation = navigationController())
        navigation->pushViewController(HelpVC::create(), true);
}

void CommissionTableView::addTableHeaderAndFooter()
{
    using namespace CommissionScreens;
    const auto table = tableView();
    const platform::CGFloat tableWidth = table->frame().size.width;
    // The header is 13 points tall and its 0.5-point hairline starts at 12.5, so the line lies on
    // the header's bottom edge just above the first row.
    auto header = platform::UIView::create({ 0, 0, tableWidth, 13 });
    header->setBackgroundColor(platform::UIColor::clearColor());
    header->addSubview(filledView({ 0, 12.5, tableWidth, 0.5 }, hairlineColor()));
    table->setTableHeaderView(header);

    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    _footerView = platform::UIView::create({ 0, 0, width, 60 });
    // The bound caption at y 15 and the card number at y 34 stack inside the 60-point footer,
    // while the not-bound text fills the whole footer; a reply shows one group or the other.
    _bindLab = label({ 0, 15, width, 14 }, 14, grey(64), platform::NSTextAlignmentCenter);
    _bindLab->setText("已绑定的银行卡");
    _cardNumLab = label({ 0, 34, width, 17 }, 17, platform::UIColor::redColor(), platform::NSTextAlignmentCenter);
    _notBindLab = label({ 0, 0, width, 60 }, 14, grey(64), platform::NSTextAlignmentCenter);
    _notBindLab->setText("您还未绑定银行卡");
    // All three start hidden, so the footer stays blank until a reply with code 0 decides between
    // the two texts.
    for (const auto& line : { _bindLab, _cardNumLab, _notBindLab }) {
        line->setHidden(true);
        _footerView->addSubview(line);
    }
    table->setTableFooterView(_footerView);
}

void CommissionTableView::requestCommissionData()
{
    // The manager is made once and reused; the destructor ends its session.
    if (!netManager_)
        netManager_ = VcNetManager::initWithVc(sharedAs<CommissionTableView>());
    ScreenRequest::send(*netManager_, DeliveryNetAPI::getFee(), sharedAs<CommissionTableView>(),
        &CommissionTableView::handleCommissionReply);
}

void CommissionTableView::handleCommissionReply(const std::optional<nlohmann::json>& reply)
{
    // A failed transfer or a body that is no JSON object is no answer at all: the footer must
    // not claim that no card is bound.
    if (!reply || !reply->is_object())
        return;
    // Only a "code" of 0 counts; any other code leaves figures and footer as they were.
    if (YRSafeCategory::intValueSafe(YRSafeCategory::objectForKeySafe(*reply, "code")) != 0)
        return;
    // _dataDict is replaced, not merged; when it comes back empty the rows show their fallbacks
    // and, with no bank account found, the footer shows the not-bound text.
    _dataDict = YRSafeCategory::dictionaryForKeySafe(*reply, "data");
    const auto bankAccount = _dataDict ? YRSafeCategory::stringForKeySafe(*_dataDict, "bankAccount") : std::nullopt;
    _notBindLab->setHidden(bankAccount.has_value());
    _bindLab->setHidden(!bankAccount.has_value());
    _cardNumLab->setHidden(!bankAccount.has_value());
    if (bankAccount)
        _cardNumLab->setText(*bankAccount);
    // Reloading makes every row read its figure again from the new _dataDict.
    tableView()->reloadData();
}

std::string CommissionTableView::figureTextForRow(long row) const
{
    // A row outside the three overview rows gets an empty text rather than reading past the table.
    if (row < 0 || row >= kCommissionOverviewRowCount)
        return "";
    const auto& shown = kCommissionOverviewRows[row];
    if (_dataDict) {
        const auto value = YRSafeCategory::objectForKeySafe(*_dataDict, shown.key);
        // A number or a numeric text; null, other kinds and zero or less show the fallback.
        if (value && (value->is_number() || value->is_string())) {
            // Example: a "currentMonthFee" of 7.5 shows "7.50"; 0 or -3 shows "加油推广哦~", and row 2
            // falls back to "暂未结算".
            const double figure = YRSafeCategory::doubleValueSafe(*value);
            if (figure > 0)
                return platform::NSString::stringWithFormat("%0.2f", figure);
        }
    }
    return shown.fallback;
}

long CommissionTableView::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_titleArray.size());
}

std::shared_ptr<platform::UITableViewCell> CommissionTableView::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = CommissionScreens::dequeueCell<CommissionCell>(tableView, "commissionCell");
    const long row = indexPath.row();
    // Both guards stop a row beyond the titles or the table from being read; the title's flag is
    // true for the two rows that open a screen when tapped.
    if (row < static_cast<long>(_titleArray.size()))
        cell->setCommissionCellTitle(_titleArray[row], row == 1 || row == 2);
    if (row < kCommissionOverviewRowCount)
        cell->setCommissionCellNumber(figureTextForRow(row), kCommissionOverviewRows[row].icon, row == 2);
    return cell;
}

std::optional<platform::CGFloat> CommissionTableView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                           platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return 140;
}

void CommissionTableView::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    // Any other row, row 0 included, leaves next empty, so the tap does nothing.
    std::shared_ptr<platform::UIViewController> next;
    if (indexPath.row() == 1) {
        next = MonthVC::create();
        next->setTitle("本月佣金明细");
    } else if (indexPath.row() == 2) {
        next = CommissionHistoryVC::create();
        next->setTitle("历史结算佣金明细");
    }
    if (auto navigation = navigationController(); next && navigation)
        navigation->pushViewController(next, true);
}
