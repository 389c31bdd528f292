#pragma once

// The hot goods list, one of the two tabs of "热销专区": the goods the home page has loaded (type 1,
// the hot goods, or 2, the residents' favourites), two to a row. It holds the home page's own list,
// not a copy, so it always shows what the home page last loaded; it sends no request of its own.
// Every index is checked against the list's size when used, since the home page may refill the
// list while this screen is on the stack.
//
// A tap on a good with an address opens its page with the share button and a prepared share
// record, then sends the list's click; a good without an address does nothing.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/promoter/lists/HotListCell.h"
#include "platform/uikit/UITableViewController.h"

class HotModel;

// A list of goods shared between the home page, which fills it, and the lists that show it.
using HotModelList = std::vector<std::shared_ptr<HotModel>>;

class HotListTableVC : public platform::UITableViewController, public HotListCellDelegate {
public:
    // -[HotListTableVC initWithArray:type:]
    static std::shared_ptr<HotListTableVC> create(std::shared_ptr<HotModelList> array, long type);

    const std::shared_ptr<HotModelList>& dataArray() const { return dataArray_; }
    long type() const { return type_; }
    // The list's page name, "remai1" or "remai2" (any type but 2 takes the first).
    std::string pageName() const;
    // The list's click id, "QHcountry_i_201507214|12" or "|13".
    std::string clickId() const;

    void didSelectItemByIndex(long index) override;
    void goWebViewWithModel(const std::shared_ptr<HotModel>& model, long index);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;

protected:
    HotListTableVC() = default;

private:
    std::shared_ptr<HotModel> goodAt(long index) const;

    std::shared_ptr<HotModelList> dataArray_;
    long type_ = 0;
};
