/*
 * The street screen: loads the catalogue's categories and shows one QHStreetCell per category. The
 * placeholder banner names are set in viewDidLoad, before any reply can read them. viewWillAppear
 * sends the request, and handleStreetReply turns the reply's `data` array into StreetModels
 * through categoriesOfReply, then reloads the table. Row heights come from the cell's static
 * geometry for each category's kind count. A tap on a kind comes back through
 * clickedQHStreetKindWithIndex, which pushes that kind's goods list and, for the first four rows,
 * sends a click event.
 */
#include "modules/promoter/street/QHStreetVC.h"

#include "Common/CFunction.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/StreetKindModel.h"
#include "Common/models/StreetModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "modules/promoter/street/QHStreetListVC.h"
#include "platform/libs/MTLJSONAdapter.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<QHStreetVC> QHStreetVC::create() { return std::shared_ptr<QHStreetVC>(new QHStreetVC()); }

QHStreetVC::~QHStreetVC()
{
    // The session would otherwise keep the manager; a running request completes as cancelled and
    // its completion finds no screen.
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void QHStreetVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // viewWillAppear runs after viewDidLoad, so these names are in place before the first reply
    // reads them.
    placeholderImageArray_ = { "street_love", "street_live", "street_farm", "street_clothes", "street_children" };
    streetArray_.clear();
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<QHStreetVC>());
    addStreetTableView();
}

void QHStreetVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The catalogue is requested on every appearance, including each return from a goods list.
    loadStreetRequest();
    CommissionScreens::sendPageView("qihuaijie1", "home");
}

void QHStreetVC::addStreetTableView()
{
    const auto bounds = view()->bounds();
    streetTableView_
        = CommissionScreens::makeList({ 0, 0, bounds.size.width, CommissionScreens::listHeight(bounds.size.height) },
            sharedAs<QHStreetVC>(), sharedAs<QHStreetVC>());
    view()->addSubview(streetTableView_);
}

void QHStreetVC::loadStreetRequest()
{
    // Reading view() on a screen that is not yet loaded runs viewDidLoad, which is where the
    // manager is made.
    if (!vcNetManger_)
        view();
    ScreenRequest::send(*vcNetManger_, DeliveryNetAPI::getQHStreetCategory(), sharedAs<QHStreetVC>(),
        &QHStreetVC::handleStreetReply);
}

void QHStreetVC::handleStreetReply(const std::optional<nlohmann::json>& reply)
{
    if (const auto code = HVKReplyEnvelope::code(reply); code && *code != 0) {
        // The early return skips reloadData, so after a refusal the rows stay exactly as they
        // were.
        CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or(""));
        return;
    }
    // A failed transfer or a body that is not a JSON object with a `code` keeps the rows.
    if (HVKReplyEnvelope::isSuccess(reply)) {
        auto categories = categoriesOfReply(*reply, placeholderImageArray_);
        // A successful reply with no usable category keeps the old rows rather than emptying the
        // screen.
        if (!categories.empty())
            streetArray_ = std::move(categories);
    }
    // The table is reloaded even after a failed transfer; the rows it shows are unchanged.
    streetTableView_->reloadData();
}

std::vector<std::shared_ptr<StreetModel>> QHStreetVC::categoriesOfReply(const nlohmann::json& reply,
    const std::vector<std::string>& placeholders)
{
    std::vector<std::shared_ptr<StreetModel>> categories;
    // A missing `data`, or one that is not an array, gives no categories.
    const auto elements = YRSafeCategory::arrayForKeySafe(reply, "data");
    if (!elements)
        return categories;
    for (const auto& element : *elements) {
        if (!element.is_object())
            continue;
        auto category = platform::MTLJSONAdapter::modelOfClass<StreetModel>(element);
        if (!category)
            continue;
        // The placeholder index counts kept categories, not positions in `data`. For `data` =
        // [object, 3, object], the second kept category gets placeholders[1].
        if (categories.size() < placeholders.size())
            category->setPlaceholderImageName(placeholders[categories.size()]);
        categories.push_back(std::move(category));
    }
    return categories;
}

std::optional<std::string> QHStreetVC::clickIdForRow(long row)
{
    if (row < 0 || row > 3)
        return std::nullopt;
    // Rows 0 to 3 get suffixes 16 to 19; for example, row 2 gives a suffix of 18.
    return "QHcountry_i_201507214|" + std::to_string(16 + row);
}

long QHStreetVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    return static_cast<long>(streetArray_.size());
}

std::shared_ptr<platform::UITableViewCell> QHStreetVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QHStreetCell>(
        tableView->dequeueReusableCellWithIdentifier(QHStreetCell::reuseIdentifier));
    if (!cell) {
        cell = QHStreetCell::create(platform::UITableViewCellStyleDefault, std::string(QHStreetCell::reuseIdentifier));
        // The delegate is set only on newly made cells; reused cells keep the one they already
        // have.
        cell->setDelegate(std::static_pointer_cast<QHStreetCellDelegate>(sharedAs<QHStreetVC>()));
    }
    const long row = indexPath.row();
    const bool inList = row >= 0 && static_cast<std::size_t>(row) < streetArray_.size();
    // A row outside the list passes null, so the cell ends up with no tiles.
    cell->setStreetCellWithData(inList ? streetArray_[static_cast<std::size_t>(row)] : nullptr, row);
    return cell;
}

std::optional<platform::CGFloat> QHStreetVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>&,
    const platform::NSIndexPath& indexPath)
{
    const long row = indexPath.row();
    // A row outside the list gets heightForKinds(0), which is the banner height plus 10.
    if (row < 0 || static_cast<std::size_t>(row) >= streetArray_.size())
        return QHStreetCell::heightForKinds(0);
    return QHStreetCell::heightForKinds(streetArray_[static_cast<std::size_t>(row)]->streetKindArray().size());
}

void QHStreetVC::clickedQHStreetKindWithIndex(long index, long rowIndex)
{
    // Holds a strong reference to the screen for the length of the call.
    [[maybe_unused]] const auto self = sharedAs<QHStreetVC>();
    if (rowIndex >= 0 && static_cast<std::size_t>(rowIndex) < streetArray_.size()) {
        const auto& kinds = streetArray_[static_cast<std::size_t>(rowIndex)]->streetKindArray();
        // An index out of range, or a null kind, opens nothing.
        if (index >= 0 && static_cast<std::size_t>(index) < kinds.size() && kinds[static_cast<std::size_t>(index)]) {
            auto list = QHStreetListVC::create();
            list->setCurrentModel(kinds[static_cast<std::size_t>(index)]);
            if (const auto navigation = navigationController())
                navigation->pushViewController(list, true);
        }
    }
    // The click event is sent for rows 0 to 3 even when no list was opened.
    if (const auto eventId = clickIdForRow(rowIndex))
        handleQHMAClickWith(*eventId);
}

void QHStreetVC::handleQHMAClickWith(const std::string& eventId)
{
    UIViewControllerHVK::QHMAClickWithID(*this, eventId, "qihuaijie1", "");
}
