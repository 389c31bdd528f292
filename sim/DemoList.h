#pragma once

// What the developer applications ("纳特接口", "KW接口") show: a list of rows, each tapped to make
// one call of a library, with the call's answer under its row and, where the application wants
// them, status lines above the rows; and the "结果" page that lists what the library handed back,
// newest first. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UILabel;
class UINavigationController;
} // namespace platform

namespace counterparts::natter {
class NatterPage;
} // namespace counterparts::natter

namespace sim {

class DemoList : public platform::UIViewController,
                 public platform::UITableViewDataSource,
                 public platform::UITableViewDelegate {
public:
    // Makes the call of the tapped row; the call shows its answer with `setAnswer`. The list
    // stays alive through the call, which may open another application or present a window.
    using Tap = std::function<void(DemoList& list, std::size_t row)>;

    static std::shared_ptr<DemoList> create(std::string title, std::vector<std::string> rowTitles, Tap tap);
    // Room for `lines` status lines above the rows, set before the list is first shown.
    void setStatusLineCount(int lines);
    // The status lines as they are now; missing lines are blank.
    void showStatus(std::vector<std::string> lines);

    void setAnswer(std::size_t row, std::string answer);
    const std::string& answer(std::size_t row) const;
    void viewDidLoad() override;
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

private:
    DemoList() = default;

    std::vector<std::string> titles_;
    std::vector<std::string> answers_;
    Tap tap_;
    void applyStatus();

    int statusLineCount_ = 0;
    std::vector<std::string> status_;
    std::shared_ptr<platform::UITableView> table_;
    std::vector<std::shared_ptr<platform::UILabel>> labels_;
};

// A call's answer as the rows show it.
inline std::string demoYesNo(bool answer) { return answer ? "YES" : "NO"; }

// One entry of "结果": a heading and its lines.
struct DemoEntry {
    std::string title;
    std::vector<std::string> lines;
};

// A page of its own over the application's list, replacing whatever page was over it.
std::shared_ptr<counterparts::natter::NatterPage> pushDemoPage(platform::UINavigationController& navigation,
    const std::string& title);
// "结果": every entry, newest first, or "（无）".
void showDemoResults(platform::UINavigationController& navigation, const std::vector<DemoEntry>& entries);

} // namespace sim
