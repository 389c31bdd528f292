#include "platform/uikit/UITableViewController.h"

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform {

std::shared_ptr<UITableViewController> UITableViewController::create(UITableViewStyle style)
{
    std::shared_ptr<UITableViewController> controller(new UITableViewController());
    controller->initWithStyle(style);
    return controller;
}

void UITableViewController::initWithStyle(UITableViewStyle style)
{
    initWithNibName({}, nullptr);
    style_ = style;
}

std::shared_ptr<UITableView> UITableViewController::tableView()
{
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::setTableView(std::shared_ptr<UITableView> tableView) { setView(std::move(tableView)); }

void UITableViewController::loadView()
{
    auto table = UITableView::create(UIScreen::mainScreen().bounds(), style_);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    const auto self = sharedAs<UITableViewController>();
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    setView(std::move(table));
}

void UITableViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    const auto table = tableView();
    if (!table)
        return;
    if (!hasAppeared_) {
        hasAppeared_ = true;
        table->reloadData();
        return;
    }
    if (clearsSelectionOnViewWillAppear_)
        if (auto selected = table->indexPathForSelectedRow())
            table->deselectRowAtIndexPath(*selected, animated);
}

long UITableViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) { return 0; }

std::shared_ptr<UITableViewCell> UITableViewController::tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                           UITableView>&,
    const NSIndexPath&)
{
    return UITableViewCell::create(UITableViewCellStyleDefault, std::nullopt);
}

} // namespace platform
