/*
 * Builds and runs one delivery list: viewDidLoad clears the counters, creates the network manager,
 * the table, the bottom bar that fits the list type and the call view. Each appearance then asks
 * the service (list 0) or reads the store (lists 1 and 2). loadDeliveryData marks every stored row
 * with the list type, counts the rows, sums their amounts in fen and calls refreshView, which
 * fills the bar and reloads the table. The table reads `_dataArray` by row index. Each cell
 * carries its row index in its tag, so a tap on a cell is traced back to its task through
 * rowOfCell.
 */
#include "modules/tasks/DeliveryListTableVC.h"

#include <cmath>
#include <cstdio>

#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/DeliveryModel.h"
#include "Common/net/VcNetManager.h"
#include "Common/stores/DeliveryDBManager.h"
#include "Common/widgets/CallWebView.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/tasks/MsgPageView.h"
#include "modules/tasks/TaskScreens.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

// Height of the bottom bar, and of the table's footer, so that the last row can scroll clear of
// the bar.
constexpr platform::CGFloat kDeliveryBarHeight = 49;
// Taken off the view's height for the tab strip below the list.
constexpr platform::CGFloat kDeliveryTabBarHeight = 44;

// The darker red of the pressed take-over button.
platform::UIColor deliveryListPressedRed() { return platform::UIColor::rgb255(177, 29, 15); }

// White text on a clear background, so the label sits on the bar's translucent black.
std::shared_ptr<platform::UILabel> deliveryListBarLabel(const platform::CGRect& frame, platform::CGFloat fontSize,
    const std::string& text, platform::NSTextAlignment alignment)
{
    auto label = platform::UILabel::create(frame);
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setFont(platform::UIFont::systemFontOfSize(fontSize));
    label->setTextColor(platform::UIColor::whiteColor());
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
}

// `text` with the characters from `start` (UTF-16 units) for `length` in red, and in `font` when
// one is given.
platform::NSAttributedString deliveryListFigures(const std::string& text, unsigned long start, unsigned long length,
    std::optional<platform::UIFont> font)
{
    // The count label starts at 2 to skip "共 " (two UTF-16 units). The counts and amounts passed
    // in are ASCII digits, '-' and '.', so their byte length equals their UTF-16 length. Example:
    // 12 orders gives "共 12 单" with units 2 and 3 in red.
    platform::NSMutableAttributedString figures(text);
    platform::NSTextAttributes red;
    red.foregroundColor = TaskScreens::accentRed();
    red.font = font;
    figures.addAttributes(red, platform::NSMakeRange(start, length));
    return figures;
}

} // namespace

// `_listType` must be set before the view loads, because viewDidLoad and viewWillAppear choose the
// bar and the data source by it.
std::shared_ptr<DeliveryListTableVC> DeliveryListTableVC::initWithType(int type)
{
    // Uses plain `new` because the constructor is protected, which keeps make_shared from reaching
    // it. sharedAs later relies on this shared ownership.
    std::shared_ptr<DeliveryListTableVC> list(new DeliveryListTableVC());
    list->initWithNibName({}, nullptr);
    list->_listType = type;
    list->_manager = DeliveryDBManager::sharedDeliveryDBManager();
    return list;
}

DeliveryListTableVC::~DeliveryListTableVC()
{
    // A running request completes as cancelled, and its completion finds no list.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

// Only types 0 to 2 have a page name; callers fall back to an empty string or send nothing.
std::optional<std::string> DeliveryListTableVC::getCurrentQMAKeyWithType(int type)
{
    switch (type) {
    case 0:
        return "songhuo1";
    case 1:
        return "songhuo2";
    case 2:
        return "songhuo3";
    default:
        return std::nullopt;
    }
}

void DeliveryListTableVC::viewDidLoad()
{
    // The table is added before the bar, and the call view last, so the bar is drawn over the
    // table and the call view over both.
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(TaskScreens::listBackground());
    _totalNumber = 0;
    _totalMoneyFen = 0;
    _dataArray.clear();
    _titleArray.clear();
    _rejuctCodeArray.clear();
    // Created before anything can start a request, because requestDeliveryData and the destructor
    // use it.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<DeliveryListTableVC>());
    addDeliveryTableView();
    if (_listType == 0)
        addDeliveryGoodsView();
    else if (_listType == 1)
        addTotalView();
    addCallView();
}

void DeliveryListTableVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Only list 0 fetches from the service; lists 1 and 2 show only what the store already holds.
    if (_listType == 0)
        requestDeliveryData();
    else
        loadDeliveryData();
    // For a type outside 0 to 2 this sends no page name.
    MsgPageView::send(getCurrentQMAKeyWithType(_listType), "home");
}

void DeliveryListTableVC::viewWillDisappear(bool animated) { UIViewController::viewWillDisappear(animated); }

void DeliveryListTableVC::addDeliveryTableView()
{
    const auto size = view()->frame().size;
    // Example: a view 667 high with overlapping bars gives 667 - 64 - 44 = 559.
    const platform::CGFloat height = size.height - (TaskScreens::barsOverlapContent() ? 64 : 0) - kDeliveryTabBarHeight;
    _deliveryTableView = platform::UITableView::create({ 0, 0, size.width, height }, platform::UITableViewStylePlain);
    _deliveryTableView->setBackgroundColor(platform::UIColor::clearColor());
    _deliveryTableView->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    const auto self = sharedAs<DeliveryListTableVC>();
    // The same object serves as the table's delegate and its data source.
    _deliveryTableView->setDelegate(std::static_pointer_cast<platform::UITableViewDelegate>(self));
    _deliveryTableView->setDataSource(std::static_pointer_cast<platform::UITableViewDataSource>(self));
    // The last row clears the bottom bar.
    _deliveryTableView->setTableFooterView(platform::UIView::create({ 0, 0, size.width, kDeliveryBarHeight }));
    view()->addSubview(_deliveryTableView);
}

std::shared_ptr<platform::UIView> DeliveryListTableVC::makeBottomBar()
{
    const auto size = view()->frame().size;
    // The bar sits above the top bars' 64 and the tab strip. Example: a view 667 high puts the bar
    // at y = 667 - 64 - 44 - 49 = 510.
    auto bar = platform::UIView::create(
        { 0, size.height - 64 - kDeliveryTabBarHeight - kDeliveryBarHeight, size.width, kDeliveryBarHeight });
    bar->setBackgroundColor(platform::UIColor::blackColor().colorWithAlphaComponent(0.8));
    view()->addSubview(bar);
    return bar;
}

void DeliveryListTableVC::addDeliveryGoodsView()
{
    _deliveryGoodsView = makeBottomBar();
    // Buttons are placed from the bar's right edge: "确认交接" 15 points in at b - 95, 80 wide, and
    // "收单" 10 points to its left at b - 185.
    const platform::CGFloat b = _deliveryGoodsView->frame().size.width;
    _orderNumLab = deliveryListBarLabel({ 15, 10, 100, 15 }, 15, "共 0 单", platform::NSTextAlignmentLeft);
    _totalMoneyLab = deliveryListBarLabel({ 15, 28, 110, 12 }, 12, "0.00 元", platform::NSTextAlignmentLeft);
    _deliveryGoodsView->addSubview(_orderNumLab);
    _deliveryGoodsView->addSubview(_totalMoneyLab);

    const auto self = sharedAs<DeliveryListTableVC>();
    auto sure = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    sure->setFrame({ b - 95, 9.5, 80, 30 });
    sure->setBackgroundColor(TaskScreens::accentRed());
    sure->layer().setCornerRadius(4);
    sure->titleLabel()->setFont(platform::UIFont::systemFontOfSize(14));
    sure->setTitle(std::string("确认交接"), platform::UIControlStateNormal);
    sure->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    sure->setTitleColor(TaskScreens::grey(204), platform::UIControlStateHighlighted);
    // Touch-down darkens the button; touch-up inside restores the colour and then acts.
    sure->addTarget(self, &DeliveryListTableVC::clickedSureDown, platform::UIControlEventTouchDown);
    sure->addTarget(self, &DeliveryListTableVC::clickedSureUpInside, platform::UIControlEventTouchUpInside);
    _deliveryGoodsView->addSubview(sure);

    // An outlined button: pressing fills it with red, and releasing clears the fill again.
    auto collect = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    collect->setFrame({ b - 185, 9.5, 80, 30 });
    collect->setBackgroundColor(platform::UIColor::clearColor());
    collect->layer().setBorderWidth(1);
    collect->layer().setBorderColor(TaskScreens::accentRed());
    collect->layer().setCornerRadius(4);
    collect->titleLabel()->setFont(platform::UIFont::systemFontOfSize(14));
    collect->setTitle(std::string("收单"), platform::UIControlStateNormal);
    collect->setTitleColor(TaskScreens::accentRed(), platform::UIControlStateNormal);
    collect->setTitleColor(TaskScreens::grey(204), platform::UIControlStateHighlighted);
    collect->addTarget(self, &DeliveryListTableVC::clickedCollectDown, platform::UIControlEventTouchDown);
    collect->addTarget(self, &DeliveryListTableVC::clickedCollectUpInside, platform::UIControlEventTouchUpInside);
    _deliveryGoodsView->addSubview(collect);
}

void DeliveryListTableVC::addTotalView()
{
    _totalView = makeBottomBar();
    const platform::CGFloat b = _totalView->frame().size.width;
    // These frames are only the starting layout; refreshView moves both labels once the amount's
    // width is known.
    _totalMoneyLab
        = deliveryListBarLabel({ b - 125, 0, 110, kDeliveryBarHeight }, 12, "0.00 元", platform::NSTextAlignmentRight);
    _orderNumLab
        = deliveryListBarLabel({ b - 185, 0, 50, kDeliveryBarHeight }, 12, "共 0 单", platform::NSTextAlignmentRight);
    _totalView->addSubview(_totalMoneyLab);
    _totalView->addSubview(_orderNumLab);
}

void DeliveryListTableVC::addCallView()
{
    _callView = CallWebView::create();
    view()->addSubview(_callView);
}

// Each amount is rounded to whole fen on its own. Values that are not finite, or whose fen are
// 9e15 or more, are skipped, which keeps the total within int64. Example: 12.5 and 3.2 give 1250 +
// 320 = 1570 fen.
int64_t DeliveryListTableVC::sumInFen(const std::vector<std::shared_ptr<DeliveryModel>>& rows)
{
    int64_t fen = 0;
    for (const auto& row : rows) {
        const double amount = static_cast<double>(row->receiveMoney()) * 100;
        if (std::isfinite(amount) && std::fabs(amount) < 9e15)
            fen += std::llround(amount);
    }
    return fen;
}

std::string DeliveryListTableVC::yuanTextOfFen(int64_t fen)
{
    const bool negative = fen < 0;
    // Negates in unsigned arithmetic, so even the smallest int64 has a magnitude. Example: -5 fen
    // gives 0 yuan and 5 fen, shown as "-0.05".
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
    // 48 bytes hold the longest text: a sign, 20 digits, a dot and two digits.
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
        static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return text;
}

void DeliveryListTableVC::loadDeliveryData()
{
    // Totals are cleared first. Without a store the list becomes empty, showing 0 orders and 0.00.
    _totalMoneyFen = 0;
    _totalNumber = 0;
    _dataArray
        = _manager ? _manager->getAllDeliveryModelWithType(_listType) : std::vector<std::shared_ptr<DeliveryModel>>();
    // Each row is marked with the list it is now shown in.
    for (const auto& row : _dataArray)
        row->setDeliveryType(_listType);
    _totalNumber = static_cast<int>(_dataArray.size());
    _totalMoneyFen = sumInFen(_dataArray);
    refreshView();
}

void DeliveryListTableVC::refreshView()
{
    // Before the view loads, neither the labels nor the table exist.
    if (!isViewLoaded())
        return;
    // List 2 has no bar labels, so it only reloads its table.
    if (_orderNumLab && _totalMoneyLab) {
        const bool delivering = _listType == 1;
        // List 1 shows its figures at 17 points. List 0's figures keep the label's own 15 or 12
        // points and only turn red.
        const std::optional<platform::UIFont> figureFont
            = delivering ? std::optional<platform::UIFont>(platform::UIFont::systemFontOfSize(17)) : std::nullopt;
        const std::string number = std::to_string(_totalNumber);
        _orderNumLab->setAttributedText(deliveryListFigures("共 " + number + " 单", 2, number.size(), figureFont));
        const std::string money = yuanTextOfFen(_totalMoneyFen);
        const auto amount = deliveryListFigures(money + " 元", 0, money.size(), figureFont);
        _totalMoneyLab->setAttributedText(amount);
        if (delivering) {
            // The amount ends 15 points from the bar's right edge, the count 10 points before it.
            const platform::CGFloat b = _totalView->frame().size.width;
            const platform::CGFloat barHeight = _totalView->frame().size.height;
            const platform::CGFloat t = std::ceil(amount.boundingRectWithSize({ 1e7, 15 }, 0).size.width);
            _totalMoneyLab->setFrame({ b - t - 15, 0, t, barHeight });
            _orderNumLab->setFrame({ _totalMoneyLab->frame().origin.x - 210, 0, 200, barHeight });
        }
    }
    // Reloaded every time, so the row count and row heights follow `_dataArray`.
    _deliveryTableView->reloadData();
}

void DeliveryListTableVC::clickedSureDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(deliveryListPressedRed());
}

void DeliveryListTableVC::clickedSureUpInside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(TaskScreens::accentRed());
    // With no rows, only a message appears and nothing is handed over.
    if (_dataArray.empty()) {
        CustomAlertView::showAlertMessage("没有要交接的订单", nullptr);
        return;
    }
    // Offers "取消" and "确定"; the answer arrives at alertViewClickedButtonAtIndex under
    // handOverAlertTag.
    showAlert("", "是否确认交接？", handOverAlertTag, { "确定" });
}

void DeliveryListTableVC::clickedCollectDown(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(TaskScreens::accentRed());
}

void DeliveryListTableVC::clickedCollectUpInside(const std::shared_ptr<platform::UIButton>& button)
{
    button->setBackgroundColor(platform::UIColor::clearColor());
    // "收单" runs the same fetch as each appearance of list 0.
    requestDeliveryData();
}

void DeliveryListTableVC::showAlert(const std::string& title, const std::string& message, long tag,
    const std::vector<std::string>& others)
{
    // "取消" is the cancel button; the titles in `others` are appended after it in order, and the
    // tag tells the delegate which alert answered.
    auto alert = platform::UIAlertView::create(title, message,
        std::static_pointer_cast<platform::UIAlertViewDelegate>(sharedAs<DeliveryListTableVC>()), std::string("取消"),
        {});
    for (const auto& other : others)
        alert->addButtonWithTitle(other);
    alert->setTag(tag);
    alert->show();
}

void DeliveryListTableVC::pushQHNavBarVCWithIndex(int index)
{
    // The screen is held weakly; once it has gone, nothing happens.
    if (const auto screen = delegate_.lock())
        screen->pushQHNavBarVCWithIndex(index);
}

platform::CGFloat DeliveryListTableVC::getTableCellHeight(const std::optional<std::string>& address)
{
    return DeliveryCell::rowHeight(address);
}

std::shared_ptr<DeliveryModel> DeliveryListTableVC::rowOfCell(const std::shared_ptr<DeliveryCell>& cell) const
{
    // The tag is the row index set in tableViewCellForRowAtIndexPath. A null cell, or a tag left
    // over from before the rows changed, gives null.
    const long index = cell ? cell->tag() : -1;
    if (index < 0 || index >= static_cast<long>(_dataArray.size()))
        return nullptr;
    return _dataArray[static_cast<std::size_t>(index)];
}

void DeliveryListTableVC::callPhoneWithDeliveryWithCell(const std::shared_ptr<DeliveryCell>& cell)
{
    // With no row found, no count, store update or call takes place.
    if (const auto model = rowOfCell(cell)) {
        // Counted at the tap, whether or not the person then calls.
        model->setCallPhoneNum(model->callPhoneNum() + 1);
        // Stores the new count first, then redraws the row from the model.
        _manager->updateDeliveryModel(model);
        cell->setDeliveryCellDataWithModel(model, _listType);
        // A task without a phone number passes an empty string.
        _callView->callTelephoneWithNumber(model->receiverTel().value_or(""));
    }
    // The click is reported even when no row matched the cell.
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507214|9",
        getCurrentQMAKeyWithType(_listType).value_or(""), "");
}

long DeliveryListTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(_dataArray.size());
}

std::shared_ptr<platform::UITableViewCell> DeliveryListTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    // A cell's delegate is set only when the cell is created; a reused cell keeps the list it was
    // given then.
    auto cell = std::dynamic_pointer_cast<DeliveryCell>(
        tableView->dequeueReusableCellWithIdentifier(DeliveryCell::reuseIdentifier));
    if (!cell) {
        cell = DeliveryCell::create(platform::UITableViewCellStyleDefault, std::string(DeliveryCell::reuseIdentifier));
        cell->setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
        cell->setDelegate(std::static_pointer_cast<DeliveryCellDelegate>(sharedAs<DeliveryListTableVC>()));
    }
    // Every row's tag is set, even a row outside the data, so taps report the index the cell now
    // shows.
    cell->setTag(indexPath.row());
    if (indexPath.row() >= 0 && indexPath.row() < static_cast<long>(_dataArray.size()))
        cell->setDeliveryCellDataWithModel(_dataArray[static_cast<std::size_t>(indexPath.row())], _listType);
    return cell;
}

std::optional<platform::CGFloat> DeliveryListTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                           platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    // A row outside the data gets the standard 236-point height.
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<long>(_dataArray.size()))
        return DeliveryCell::standardRowHeight;
    return getTableCellHeight(_dataArray[static_cast<std::size_t>(indexPath.row())]->recevierAddress());
}
