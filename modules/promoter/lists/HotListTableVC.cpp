/*
 * Shows the home page's shared goods list two to a row and opens a good's page on a tap. create
 * stores the list and replaces a null one with an empty list, so dataArray_ is never null. The
 * table methods read the list through goodAt, which returns null for an index outside it. Each
 * cell that is filled gets this controller as its delegate. Its didSelectItemByIndex checks the
 * good and its address before goWebViewWithModel opens the page.
 */
#include "modules/promoter/lists/HotListTableVC.h"

#include "Common/CFunction.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/HotModel.h"
#include "Common/models/ShareModel.h"
#include "modules/promoter/HomeEntries.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"

std::shared_ptr<HotListTableVC> HotListTableVC::create(std::shared_ptr<HotModelList> array, long type)
{
    std::shared_ptr<HotListTableVC> controller(new HotListTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    controller->dataArray_ = array ? std::move(array) : std::make_shared<HotModelList>();
    controller->type_ = type;
    return controller;
}

std::string HotListTableVC::pageName() const { return type_ == 2 ? "remai2" : "remai1"; }

std::string HotListTableVC::clickId() const
{
    return type_ == 2 ? "QHcountry_i_201507214|13" : "QHcountry_i_201507214|12";
}

void HotListTableVC::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    const auto table = tableView();
    table->setBackgroundColor(CommissionScreens::pageBackground());
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    table->reloadData();
}

void HotListTableVC::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    // Sent on every appearance, not only the first.
    CommissionScreens::sendPageView(pageName(), "home");
}

long HotListTableVC::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>&, long)
{
    // Rounded up: five goods make three rows, and the last row has only a left good.
    return static_cast<long>((dataArray_->size() + 1) / 2);
}

std::shared_ptr<platform::UITableViewCell> HotListTableVC::
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
{
    auto cell = HotListCell::cellForTableView(tableView);
    // Set each time a cell is filled, because cells are reused.
    cell->setDelegate(std::static_pointer_cast<HotListCellDelegate>(sharedAs<HotListTableVC>()));
    const long row = indexPath.row();
    cell->updateCellWithModel(goodAt(2 * row), goodAt(2 * row + 1), row);
    return cell;
}

std::optional<platform::CGFloat> HotListTableVC::tableViewHeightForRowAtIndexPath(const std::shared_ptr<
                                                                                      platform::UITableView>&,
    const platform::NSIndexPath&)
{
    return HotListCell::height();
}

std::shared_ptr<HotModel> HotListTableVC::goodAt(long index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= dataArray_->size())
        return nullptr;
    return (*dataArray_)[static_cast<std::size_t>(index)];
}

void HotListTableVC::didSelectItemByIndex(long index)
{
    // The list may have shrunk since the row was drawn; a missing good ends the tap here.
    const auto model = goodAt(index);
    if (!model)
        return;
    const auto& address = model->linkUrl();
    // An absent address is passed as no value at all.
    if (CFunction::isEmptyForStr(address ? std::optional<nlohmann::json>(*address) : std::nullopt))
        return;
    // The push may be the last thing that keeps a tab's list; the click still names it.
    [[maybe_unused]] const auto self = sharedAs<HotListTableVC>();
    // The page opens before the click is sent.
    goWebViewWithModel(model, index);
    UIViewControllerHVK::QHMAClickWithID(*this, clickId(), pageName(), *address);
}

void HotListTableVC::goWebViewWithModel(const std::shared_ptr<HotModel>& model, long index)
{
    // The picture shown, when its row is on screen.
    std::shared_ptr<const platform::UIImage> shown;
    // The table is consulted only once the view is loaded.
    if (isViewLoaded()) {
        // Index 5 is the right half of row 2. A row that is off screen gives no cell, so no
        // picture is passed.
        const auto cell = std::dynamic_pointer_cast<HotListCell>(
            tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(index / 2, 0)));
        if (cell)
            shown = (index % 2 == 0 ? cell->leftImageView() : cell->rightImageView())->image();
    }
    HomeEntries::goWebViewWithHotGood(*this, *model, std::move(shown));
}
