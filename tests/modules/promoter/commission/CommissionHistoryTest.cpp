/*
 * Drives the settled-commission history screens through the test driver and a back-end whose
 * gateway replies can be faulted, held or released. The overview's third row opens a twelve-month
 * history, a month's card opens that month's sheets, and a sheet opens its paged lines. The
 * fixture's helpers open the history and wait until no month is loading, fetch a card after
 * scrolling it into place, tap a card header and record which notice showed, and ask the back-end
 * directly for a month's sheets so screens can be compared with it. Gateway request counts taken
 * before and after an action tell whether a month was fetched again. Other tests check the month
 * summary computation on its own, malformed and late replies, and that popped screens are
 * released.
 */
#include "tests/modules/promoter/CommissionPhone.h"

#include <set>

#include "Common/models/BusinessTypeName.h"
#include "Common/models/CommissionHistoryModel.h"
#include "Common/models/CommissionItem.h"
#include "Common/models/OrderDetailModel.h"
#include "backend/core/ChinaTime.h"
#include "backend/gateway/Gateway.h"
#include "modules/promoter/commission/CommissionHistoryCell.h"
#include "modules/promoter/commission/CommissionHistoryVC.h"
#include "modules/promoter/commission/OrderDetailCell.h"
#include "modules/promoter/commission/OrderDetailVC.h"
#include "modules/promoter/profile/CompanyDetailCell.h"
#include "modules/promoter/profile/CompanyDetailVC.h"
#include "platform/uikit/UINavigationController.h"

namespace {

using fieldlark::test::CommissionScreensTest;
using fieldlark::test::kDemoStation;
using fieldlark::test::kLiStation;

// Fixture shared by the history tests; overview_ keeps the overview screen opened by openHistory
// so a test can compare the history's figures against it.
class CommissionHistoryTest : public CommissionScreensTest {
protected:
    // Opens the overview, selects its row 2 (the third) to push the history, and waits until no
    // month is still loading. Returns null, with a failed expectation, when the history is not on
    // top.
    std::shared_ptr<CommissionHistoryVC> openHistory()
    {
        overview_ = openOverview();
        EXPECT_TRUE(driver->selectTableRow(overview_->tableView(), platform::NSIndexPath::indexPathForRow(2, 0)));
        settle();
        auto history = top<CommissionHistoryVC>();
        EXPECT_TRUE(history);
        if (history)
            awaitMonths(history);
        return history;
    }

    // Waits until loadingMonthCount reaches zero, so the months a test reads are no longer
    // loading.
    void awaitMonths(const std::shared_ptr<CommissionHistoryVC>& history)
    {
        EXPECT_TRUE(awaitScreen(history, [&] { return history->loadingMonthCount() == 0; }));
    }

    // Scrolls the row into view without animation and forces layout before asking for the cell,
    // since a table hands out cells only for visible rows; returns null when the cell is not a
    // CommissionHistoryCell.
    std::shared_ptr<CommissionHistoryCell> card(const std::shared_ptr<CommissionHistoryVC>& history, long row)
    {
        const auto table = history->detailTableView();
        table->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0),
            platform::UITableViewScrollPositionNone, false);
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<CommissionHistoryCell>(
            table->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
    }

    // Taps the card's header, waits until no month is loading, then records which of the two
    // notices, request failure or not yet settled, is showing 0.3 seconds in, before settling. A
    // failed tap stops the test with the driver's last error attached.
    void tapHeader(const std::shared_ptr<CommissionHistoryVC>& history, long row)
    {
        const auto cell = card(history, row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver->tap(cell->headerView())) << driver->lastError();
        EXPECT_TRUE(runUntil([&] { return history->loadingMonthCount() == 0; }));
        // Halfway into a fading notice's fade-in, when there is one.
        driver->advance(0.3);
        // Cleared on each tap, so notices_ only ever holds what the latest tap showed.
        notices_.clear();
        for (const char* text : { "请求接口失败", "暂未结算" })
            if (driver->findViewByText(text))
                notices_.emplace_back(text);
        settle();
    }

    // Notice texts seen by the last tapHeader, in the order checked: failure first, then not
    // settled.
    std::vector<std::string> notices_;

    // Counts every request on the gateway path from log position 0; tests compare two readings, so
    // only the difference matters.
    size_t monthRequests() const { return server_->requestLog().since(0, "/mvc/rpxHttpGWP").size(); }

    nlohmann::json sheetsOf(const std::string& station, const std::string& month, const std::string& account)
    {
        // Asks the finance service as the given account, outside the screens, for the month's
        // confirmed sheets; the parameters are the JSON array [station, month].
        const auto res = gatewayCall(signIn(account), backend::kFinanceService, "getConfirmedFeeByMonth",
            "[\"" + station + "\",\"" + month + "\"]");
        // The reply's "data" is itself JSON text, so it is parsed a second time, with "{}" when it
        // is missing; the inner "data" array of sheets is returned.
        return backend::testing::parseJson(backend::testing::parseJson(res->body).value("data", "{}"))["data"];
    }

    std::shared_ptr<CommissionTableView> overview_;
};

// Yields an empty text for a null label, so a missing label fails the comparison instead of being
// dereferenced.
std::string historyCellText(const std::shared_ptr<platform::UILabel>& label) { return label ? label->text() : ""; }

} // namespace

TEST_F(CommissionHistoryTest, TheNewestMonthOpensAtOnceAndAddsUpToTheOverview)
{
    signInAs("demo_promoter", kDemoStation);
    const auto history = openHistory();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->title(), "历史结算佣金明细");
    // Twelve months are listed, newest first: row 0 is 2016-03 and row 11 is 2015-04.
    ASSERT_EQ(history->dataArray().size(), 12u);
    // The first month request carries [station, "2016-03"], the newest month.
    EXPECT_EQ(paramsOf("getConfirmedFeeByMonth").front(), std::string("[\"") + kDemoStation + "\",\"2016-03\"]");
    EXPECT_TRUE(history->itemArray()[0]->isShow());
    const auto newest = card(history, 0);
    ASSERT_TRUE(newest);
    EXPECT_EQ(historyCellText(newest->dateLab()), "2016年03月");
    EXPECT_TRUE(driver->isVisible(*newest->detailView()));
    // The newest month's actual amount equals the overview's row 2 figure with the yuan unit
    // appended.
    EXPECT_EQ(historyCellText(newest->actualLab()), overview_->figureTextForRow(2) + "元");
    EXPECT_EQ(historyCellText(card(history, 11)->dateLab()), "2015年04月");

    // Collapsing and expanding again shows the stored figures without a request.
    const auto requests = monthRequests();
    tapHeader(history, 0);
    EXPECT_FALSE(history->itemArray()[0]->isShow());
    tapHeader(history, 0);
    EXPECT_TRUE(history->itemArray()[0]->isShow());
    // Since the month's figures stay stored, the second expand sends nothing.
    EXPECT_EQ(monthRequests(), requests);

    // A refused month shows the failure and stays collapsed.
    addGatewayFault({ { "envelope", { { "code", 3001 }, { "msg", "无权查询该站点的数据" } } } });
    tapHeader(history, 1);
    EXPECT_EQ(notices_, std::vector<std::string> { "请求接口失败" });
    EXPECT_FALSE(history->itemArray()[1]->isShow());
    EXPECT_FALSE(history->dataArray()[1].objectList.has_value());
    const auto views = pageViews();
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back(), std::make_pair(std::string("lishi1"), std::string("yongjin")));
}

TEST_F(CommissionHistoryTest, AMonthWithoutSheetsSaysSoAndAsksAgainNextTime)
{
    signInAs("li_chunhua", kLiStation);
    const auto history = openHistory();
    ASSERT_TRUE(history);
    const long beyond = 8; // her ninth month back has nothing settled
    // Row 8 counts eight months back from 2016-03, which lands on 2015-07.
    EXPECT_EQ(history->dataArray()[beyond].historyMonth, "2015-07");
    const auto requests = monthRequests();
    tapHeader(history, beyond);
    // Only the not-settled notice shows; the failure notice does not.
    EXPECT_EQ(notices_, std::vector<std::string> { "暂未结算" });
    EXPECT_FALSE(history->itemArray()[beyond]->isShow());
    // Both the model item and the cell itself stay collapsed.
    EXPECT_FALSE(card(history, beyond)->isShow());
    driver->advance(3);
    tapHeader(history, beyond);
    EXPECT_EQ(monthRequests(), requests + 2) << "a month without sheets is asked for at each opening";
}

TEST_F(CommissionHistoryTest, AprilTwentyFifteenOpensItsSheetsAndTheirLines)
{
    signInAs("demo_promoter", kDemoStation);
    const auto history = openHistory();
    ASSERT_TRUE(history);
    // Row 11 is the oldest month, 2015-04, which is only requested once its header is tapped.
    tapHeader(history, 11);
    ASSERT_TRUE(history->itemArray()[11]->isShow());
    const auto april = card(history, 11);
    ASSERT_TRUE(april);
    // Tapping the expanded card's detail area pushes the company screen for that month's sheets.
    ASSERT_TRUE(driver->tap(april->detailView())) << driver->lastError();
    settle();
    const auto company = top<CompanyDetailVC>();
    ASSERT_TRUE(company);
    // The title carries the month number alone, 4 for April.
    EXPECT_EQ(company->title(), "4月佣金明细");
    const auto sheets = sheetsOf(kDemoStation, "2015-04", "demo_promoter");
    // One row per sheet, in the back-end's order.
    ASSERT_EQ(company->companyTableView()->numberOfRowsInSection(0), static_cast<long>(sheets.size()));
    for (size_t i = 0; i < sheets.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& sheet = sheets[i];
        auto cell = std::dynamic_pointer_cast<CompanyDetailCell>(company->companyTableView()->cellForRowAtIndexPath(
            platform::NSIndexPath::indexPathForRow(static_cast<long>(i), 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(historyCellText(cell->titleLab()), sheet["settlementOrgname"]);
        EXPECT_EQ(historyCellText(cell->orderLab()), std::to_string(sheet["id"].get<int64_t>()));
        // The money label is apMoney minus arMoney in single precision with two decimals; for
        // apMoney 10 and arMoney 1 that is "9.00".
        EXPECT_EQ(historyCellText(cell->moneyLab()),
            platform::NSString::stringWithFormat("%0.2f",
                sheet["apMoney"].get<float>() - sheet["arMoney"].get<float>()));
        // A status above 30 reads as paid out; 30 itself and below read as not paid out.
        EXPECT_EQ(historyCellText(cell->stateLab()), sheet["status"].get<int>() > 30 ? "已发放" : "未发放");
        // Only the first 10 characters, the date part, are compared with the China-time date of
        // createTime.
        EXPECT_EQ(historyCellText(cell->dateLab()).substr(0, 10),
            backend::ChinaTime::dateText(sheet["createTime"].get<int64_t>()));
    }

    // Selecting the first sheet pushes its line screen.
    ASSERT_TRUE(driver->selectTableRow(company->companyTableView(), platform::NSIndexPath::indexPathForRow(0, 0)));
    settle();
    const auto lines = top<OrderDetailVC>();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->title(), "4月佣金明细");
    // The table heading names the sheet by its id.
    EXPECT_EQ(historyCellText(lines->tableTitleLab()),
        "结算单" + std::to_string(sheets[0]["id"].get<int64_t>()) + "金额(元)");
    ASSERT_TRUE(awaitListPages(lines));
    EXPECT_EQ(lines->dataArray().size(), 10u);
    namespace MJ = platform::UIScrollViewMJRefresh;
    // Lines come ten to a page: two pull-ups bring 20 and then 25, the short last page showing
    // this sheet has 25 lines.
    for (size_t expected : { 20u, 25u }) {
        pullUp(lines->orderTableView());
        ASSERT_TRUE(awaitListPages(lines));
        EXPECT_EQ(lines->dataArray().size(), expected);
    }
    // After the last page the footer is hidden, so no further pull-up is offered.
    EXPECT_TRUE(MJ::isFooterHidden(lines->orderTableView()));
    auto cell = std::dynamic_pointer_cast<OrderDetailCell>(
        lines->orderTableView()->cellForRowAtIndexPath(lines->orderTableView()->indexPathsForVisibleRows().front()));
    ASSERT_TRUE(cell);
    const auto shownLine
        = lines->dataArray()[static_cast<size_t>(lines->orderTableView()->indexPathsForVisibleRows().front().row())];
    // A business type with no known name is expected to show "?".
    EXPECT_EQ(historyCellText(cell->costTypeLab()), businessTypeName(shownLine->businessType()).value_or("?"));
    const auto views = pageViews();
    ASSERT_GE(views.size(), 2u);
    // The company screen logs lishi2 paired with lishi1, and the line screen then logs lishi3
    // paired with lishi2.
    EXPECT_EQ(views[views.size() - 2], std::make_pair(std::string("lishi2"), std::string("lishi1")));
    EXPECT_EQ(views.back(), std::make_pair(std::string("lishi3"), std::string("lishi2")));
}

// A cell that showed the expanded newest month, reused for a collapsed month, asks to expand that
// month on the first tap.
TEST_F(CommissionHistoryTest, AReusedCardExpandsItsOwnMonthOnTheFirstTap)
{
    signInAs("demo_promoter", kDemoStation);
    const auto history = openHistory();
    ASSERT_TRUE(history);
    const auto first = card(history, 0);
    // The newest month opens expanded, so the first card starts in the shown state.
    ASSERT_TRUE(first && first->isShow());
    long reusedRow = -1;
    // Scrolls down row by row until the table hands back the very same cell object for another
    // month, which means it was reused.
    for (long row = 1; row < 12 && reusedRow < 0; ++row) {
        auto cell = card(history, row);
        if (cell == first)
            reusedRow = row;
    }
    ASSERT_GE(reusedRow, 0) << "the newest month's card was never reused";
    // Reuse must clear the shown state, since the month the cell now shows is collapsed.
    EXPECT_FALSE(first->isShow());
    const auto requests = monthRequests();
    tapHeader(history, reusedRow);
    // Expanding the reused card's month is expected to send exactly one request.
    EXPECT_EQ(monthRequests(), requests + 1);
    EXPECT_TRUE(history->itemArray()[reusedRow]->isShow());
}

// The month summary over its sheets, in single precision.
TEST(CommissionHistorySummaryTest, CommissionTaxAmountPaidAndState)
{
    // Builds one sheet model from a JSON settlement with the given payable, receivable, status and
    // fee items.
    const auto sheet = [](double ap, double ar, int state, nlohmann::json fees) {
        return CommissionHistoryModel::modelWithSettlement(
            { { "id", 1 }, { "apMoney", ap }, { "arMoney", ar }, { "status", state }, { "feeVos", fees } });
    };
    // Fee items of business type 5 are the tax; the type 1 item is a fee the expected figures
    // leave out.
    const auto tax = [](double money) { return nlohmann::json { { "businessType", 5 }, { "money", money } }; };
    const nlohmann::json other = { { "businessType", 1 }, { "money", 100 } };
    // Each case pairs sheets with the expected money, tax, actual and state texts. In the first,
    // actual is (100-10)+(50-0)=140, tax is 5 and money is 140+5=145, and one sheet at status 30
    // makes the month not paid out. In the second only the first tax item, 2, counts, so money is
    // 20+2=22.
    const struct {
        const char* name;
        CommissionHistoryVC::Sheets sheets;
        std::optional<CommissionHistorySummary> expected;
    } cases[] = {
        { "two sheets, tax in the first", { sheet(100, 10, 30, { other, tax(5) }), sheet(50, 0, 40, {}) },
            CommissionHistorySummary { "145.00", "5.00", "140.00", "未发放" } },
        { "two tax items count once", { sheet(20, 0, 31, { tax(2), tax(3) }) },
            CommissionHistorySummary { "22.00", "2.00", "20.00", "已发放" } },
        { "state 30", { sheet(1, 0, 30, {}) }, CommissionHistorySummary { "1.00", "0.00", "1.00", "未发放" } },
        { "state 31", { sheet(1, 0, 31, {}) }, CommissionHistorySummary { "1.00", "0.00", "1.00", "已发放" } },
        { "no sheet", {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // handleAllDataWithArr is called on the class with no screen; an empty sheet list gives no
        // summary at all.
        const auto summary = CommissionHistoryVC::handleAllDataWithArr(c.sheets);
        ASSERT_EQ(summary.has_value(), c.expected.has_value());
        if (!summary)
            continue;
        EXPECT_EQ(summary->money, c.expected->money);
        EXPECT_EQ(summary->tax, c.expected->tax);
        EXPECT_EQ(summary->actual, c.expected->actual);
        EXPECT_EQ(summary->state, c.expected->state);
    }
}

// Month replies no service of ours sends: the history stays usable, and so do the sheets they
// bring.
TEST_F(CommissionHistoryTest, HostileMonthRepliesLeaveTheScreensUsable)
{
    signInAs("demo_promoter", kDemoStation);
    overview_ = openOverview();
    // A well-formed sheet: apMoney 10 minus arMoney 1 gives the "9.00" checked below.
    const nlohmann::json good = { { "id", 7 }, { "apMoney", 10 }, { "arMoney", 1 }, { "settlementOrgname", "栖槐" },
        { "createTime", 1457000000000LL }, { "status", 40 }, { "feeVos", nlohmann::json::array() } };
    // Copies the good sheet with one field replaced, so each case varies a single field.
    const auto with = [&](const char* key, nlohmann::json value) {
        auto sheet = good;
        sheet[key] = std::move(value);
        return sheet;
    };
    // The first four cases carry no usable sheet list and store nothing; each later case holds
    // exactly one object sheet, which must be stored and shown despite the odd values beside or
    // inside it.
    const struct {
        const char* name;
        nlohmann::json envelope;
        size_t sheets; // stored for the month (0 also when nothing is stored)
    } cases[] = {
        { "data not a text", { { "code", 0 }, { "data", { { "data", { good } } } } }, 0 },
        { "data not JSON", { { "code", 0 }, { "data", "{[" } }, 0 },
        { "data a JSON array", { { "code", 0 }, { "data", "[1]" } }, 0 },
        { "inner data not an array", gatewayEnvelope({ { "data", good } }), 0 },
        { "elements of other kinds", gatewayEnvelope({ { "data", { 1, "x", nullptr, good } } }), 1 },
        { "negative createTime", gatewayEnvelope({ { "data", { with("createTime", -86400000LL) } } }), 1 },
        { "createTime above 2^53", gatewayEnvelope({ { "data", { with("createTime", 9007199254740993LL) } } }), 1 },
        { "createTime far beyond", gatewayEnvelope({ { "data", { with("createTime", "99999999999999999999") } } }), 1 },
        { "id beyond 32 bits", gatewayEnvelope({ { "data", { with("id", 1LL << 40) } } }), 1 },
        { "feeVos not an array", gatewayEnvelope({ { "data", { with("feeVos", "none") } } }), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault answers the month request the new history sends on opening, as the checks of
        // row 0 below expect.
        addGatewayFault({ { "envelope", c.envelope } });
        // Built directly, not from the overview, so each case starts from a fresh screen pushed on
        // the home navigation.
        auto history = CommissionHistoryVC::create();
        homeNav()->pushViewController(history, false);
        settle();
        awaitMonths(history);
        ASSERT_FALSE(history->dataArray().empty());
        ASSERT_FALSE(history->itemArray().empty());
        const auto& stored = history->dataArray()[0].objectList;
        EXPECT_EQ(stored ? stored->size() : 0u, c.sheets);
        // The newest month counts as expanded only when it stored at least one sheet.
        EXPECT_EQ(history->itemArray()[0]->isShow(), c.sheets > 0);
        if (c.sheets > 0) {
            // Opens the company screen for row 0 without tapping, to check that the stored sheet
            // displays.
            history->pushCompanyDetailVc(0);
            settle();
            const auto company = top<CompanyDetailVC>();
            ASSERT_TRUE(company);
            auto cell = std::dynamic_pointer_cast<CompanyDetailCell>(
                company->companyTableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
            ASSERT_TRUE(cell);
            EXPECT_EQ(historyCellText(cell->titleLab()), "栖槐");
            EXPECT_EQ(historyCellText(cell->moneyLab()), "9.00");
            homeNav()->popViewControllerAnimated(false);
            settle();
        }
        // The next month can still be asked for.
        tapHeader(history, 1);
        EXPECT_TRUE(history->itemArray()[1]->isShow());
        // Pops the history before the next case builds its own.
        homeNav()->popViewControllerAnimated(false);
        settle();
        driver->advance(3);
    }
}

// A pull-down while a pull-up is late: the late page belongs to the list that was replaced.
TEST_F(CommissionHistoryTest, ALatePageAfterAPullDownChangesNothing)
{
    signInAs("demo_promoter", kDemoStation);
    // Takes the first 2015-04 sheet from the back-end to seed the line screen directly.
    const auto sheets = sheetsOf(kDemoStation, "2015-04", "demo_promoter");
    ASSERT_FALSE(sheets.empty());
    auto lines = OrderDetailVC::create();
    lines->setHistoryModel(CommissionHistoryModel::modelWithSettlement(sheets[0]));
    homeNav()->pushViewController(lines, false);
    settle();
    ASSERT_TRUE(awaitListPages(lines));
    ASSERT_EQ(lines->dataArray().size(), 10u);
    namespace MJ = platform::UIScrollViewMJRefresh;
    // Holds the next gateway request, which the pull-up's page 2 request then waits on.
    const int64_t held = addGatewayFault({ { "hold", true } });
    pullUp(lines->orderTableView());
    ASSERT_TRUE(MJ::isFooterRefreshing(lines->orderTableView()));
    // The pull-down starts a fresh page 1 while page 2 is still held.
    pullDown(lines->orderTableView());
    // Once released, the page 2 reply arrives after the list was replaced and must not be
    // appended.
    releaseHeld(held);
    ASSERT_TRUE(awaitListPages(lines));
    EXPECT_EQ(lines->dataArray().size(), 10u);
    // The counter stays on page 1, as the reply for page 2 is dropped.
    EXPECT_EQ(lines->pager().currentPage(), 1);
    EXPECT_FALSE(MJ::isFooterRefreshing(lines->orderTableView()));
    EXPECT_FALSE(MJ::isHeaderRefreshing(lines->orderTableView()));
    // Ten distinct order IDs show that no line of the late page slipped in; a missing ID counts as
    // the empty text, so several of them would shrink the set.
    std::set<std::string> numbers;
    for (const auto& line : lines->dataArray())
        numbers.insert(line->orderID().value_or(""));
    EXPECT_EQ(numbers.size(), 10u);
}

TEST_F(CommissionHistoryTest, GoneHistoryScreensHearNothingOfTheirRequests)
{
    signInAs("demo_promoter", kDemoStation);
    const auto sheets = sheetsOf(kDemoStation, "2015-04", "demo_promoter");
    ASSERT_FALSE(sheets.empty());
    std::vector<std::weak_ptr<platform::UIViewController>> gone;
    // Counts answered gateway calls so the wait below knows when both held requests have been
    // answered.
    const std::size_t callsBefore = answered("/mvc/rpxHttpGWP");
    std::vector<int64_t> held;
    {
        // Held before the screen is built, so its first request waits on the back-end.
        held.push_back(addGatewayFault({ { "hold", true } }));
        auto history = CommissionHistoryVC::create();
        homeNav()->pushViewController(history, false);
        settle();
        // The screen goes while its request is held on the back-end, not before it was sent.
        ASSERT_TRUE(runUntil([&] { return heldRequests(held.back()) == 1; }));
        // Only a weak pointer is kept, so the popped screen can be freed while its request is
        // pending.
        gone.push_back(history);
        homeNav()->popViewControllerAnimated(false);
    }
    {
        held.push_back(addGatewayFault({ { "hold", true } }));
        auto lines = OrderDetailVC::create();
        lines->setHistoryModel(CommissionHistoryModel::modelWithSettlement(sheets[0]));
        homeNav()->pushViewController(lines, false);
        settle();
        ASSERT_TRUE(runUntil([&] { return heldRequests(held.back()) == 1; }));
        gone.push_back(lines);
        homeNav()->popViewControllerAnimated(false);
    }
    settle();
    // Releases both holds and waits for two more answers on the gateway path.
    ASSERT_TRUE(releaseAndAwaitAnswers(held, "/mvc/rpxHttpGWP", callsBefore + 2));
    // Runs the main queue and run loop dry, so every completion has run before the pointers are
    // checked.
    ASSERT_TRUE(runUntil([] {
        return platform::NSOperationQueue::mainQueue()->operationCount() == 0 && platform::RunLoop::main().isIdle();
    }));
    // Every popped screen must be freed: nothing left from its request keeps it alive.
    for (const auto& screen : gone)
        EXPECT_TRUE(screen.expired());
}
