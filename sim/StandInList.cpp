#include "sim/StandInList.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"

#include <string>
#include <vector>

namespace sim {

namespace {

using namespace platform;

// How long the list takes to "fetch" what a pull asks for, so the refreshing strip shows.
constexpr double fetchSeconds = 0.3;
constexpr long rowsPerPage = 20;

class ListController : public UIViewController, public UITableViewDataSource {
public:
    static std::shared_ptr<ListController> create()
    {
        std::shared_ptr<ListController> controller(new ListController);
        controller->initWithNibName({}, nullptr);
        controller->setTitle(StandInListTitle);
        return controller;
    }

    void viewDidLoad() override
    {
        auto root = view();
        table_ = UITableView::create(root->bounds());
        table_->setRowHeight(44);
        table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(shared_from_this()));
        root->addSubview(table_);
        appendPage();
        auto self = std::static_pointer_cast<ListController>(shared_from_this());
        UIScrollViewMJRefresh::addHeaderWithTarget(table_, self, &ListController::refresh);
        UIScrollViewMJRefresh::addFooterWithTarget(table_, self, &ListController::loadMore);
    }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override
    {
        return static_cast<long>(rows_.size());
    }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        static const std::string identifier = "row";
        auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
        if (!cell)
            cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
        cell->textLabel()->setText(rows_[static_cast<std::size_t>(indexPath.row())]);
        return cell;
    }

private:
    ListController() = default;

    void appendPage()
    {
        for (long i = 0; i < rowsPerPage; ++i)
            rows_.push_back("第 " + std::to_string(++lastRow_) + " 行");
    }

    void refresh()
    {
        std::weak_ptr<ListController> weak = std::static_pointer_cast<ListController>(shared_from_this());
        RunLoop::main().postAfter(fetchSeconds, [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->rows_.insert(self->rows_.begin(), "刷新出的第 " + std::to_string(++self->refreshes_) + " 行");
            self->table_->reloadData();
            UIScrollViewMJRefresh::headerEndRefreshing(self->table_);
        });
    }

    void loadMore()
    {
        std::weak_ptr<ListController> weak = std::static_pointer_cast<ListController>(shared_from_this());
        RunLoop::main().postAfter(fetchSeconds, [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->appendPage();
            self->table_->reloadData();
            UIScrollViewMJRefresh::footerEndRefreshing(self->table_);
        });
    }

    std::shared_ptr<UITableView> table_;
    std::vector<std::string> rows_;
    long lastRow_ = 0;
    long refreshes_ = 0;
};

} // namespace

std::shared_ptr<UIViewController> makeStandInList() { return ListController::create(); }

} // namespace sim
