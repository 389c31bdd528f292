#pragma once

// The product street, root of the second tab ("栖槐街"): the retailer's catalogue as a column of
// categories, each a wide banner over a grid of its kinds, three to a row. A tap on a kind opens
// that kind's goods (QHStreetListVC) with the tab bar kept. The catalogue is asked for on every
// appearance; only a successful reply with at least one category replaces the rows. A refusal
// shows its message and keeps the rows; a failed transfer keeps them silently.
//
// The first five categories, by position, have local banner pictures shown while theirs load.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/street/QHStreetCell.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class StreetModel;
class VcNetManager;

class QHStreetVC : public platform::UIViewController,
                   public QHStreetCellDelegate,
                   public platform::UITableViewDataSource,
                   public platform::UITableViewDelegate {
public:
    // +[QHStreetVC new]
    static std::shared_ptr<QHStreetVC> create();
    ~QHStreetVC() override;

    void addStreetTableView();
    void loadStreetRequest();
    void clickedQHStreetKindWithIndex(long index, long rowIndex) override;
    // The click of a category's kind, from the street's page, toward no page.
    void handleQHMAClickWith(const std::string& eventId);

    // The categories of a successful reply, in order: one per object of `data`, the first five
    // given their local banner pictures.
    static std::vector<std::shared_ptr<StreetModel>> categoriesOfReply(const nlohmann::json& reply,
        const std::vector<std::string>& placeholders);
    // The click ids of the first four rows; the rows after them send none.
    static std::optional<std::string> clickIdForRow(long row);

    const std::vector<std::string>& placeholderImageArray() const { return placeholderImageArray_; }
    const std::vector<std::shared_ptr<StreetModel>>& streetArray() const { return streetArray_; }
    const std::shared_ptr<platform::UITableView>& streetTableView() const { return streetTableView_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return vcNetManger_; }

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
    QHStreetVC() = default;

private:
    void handleStreetReply(const std::optional<nlohmann::json>& reply);

    std::vector<std::string> placeholderImageArray_;
    std::vector<std::shared_ptr<StreetModel>> streetArray_;
    std::shared_ptr<platform::UITableView> streetTableView_;
    std::shared_ptr<VcNetManager> vcNetManger_;
};
