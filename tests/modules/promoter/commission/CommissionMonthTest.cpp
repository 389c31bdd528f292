/*
 * Drives the current-month commission screens: the overview's second row opens five fee-type sums,
 * and a type opens a paged list of that type's orders with a drop-down for switching type. The
 * fixture opens these screens, waits for their first data, and asks the back-end directly for sums
 * and order pages so that what the screens show can be compared with it. Tests feed faulted, held,
 * malformed or late gateway replies and check the rows, the page counter and the refresh header
 * and footer afterwards. A separate test checks that the choice list keeps a single check mark as
 * its cells scroll and are reused.
 */
#include "tests/modules/promoter/CommissionPhone.h"

#include <set>

#include "Common/models/CommissionMonthDetailModel.h"
#include "Common/models/CommissionMonthModel.h"
#include "backend/gateway/Gateway.h"
#include "modules/promoter/clients/ClientTimeCell.h"
#include "modules/promoter/commission/MonthCell.h"
#include "modules/promoter/commission/MonthDetailVC.h"
#include "modules/promoter/commission/MonthVC.h"
#include "modules/promoter/shared/ClientTimeView.h"
#include "modules/promoter/shared/ClientTimeViewDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

using fieldlark::test::CommissionScreensTest;
using fieldlark::test::kDemoStation;

class CommissionMonthTest : public CommissionScreensTest {
protected:
    // Selects the overview's row 1 to push the month screen and waits until the first row's sum
    // object is set; returns null when the month screen is not on top.
    std::shared_ptr<MonthVC> openMonth()
    {
        const auto overview = openOverview();
        EXPECT_TRUE(driver->selectTableRow(overview->tableView(), platform::NSIndexPath::indexPathForRow(1, 0)));
        settle();
        auto month = top<MonthVC>();
        EXPECT_TRUE(month);
        if (!month)
            return nullptr;
        // Every reply these tests give fills the first row.
        EXPECT_TRUE(awaitScreen(month, [&] { return (*month->monthArray())[0].object != nullptr; }));
        return month;
    }

    // Opens the month screen, selects the given type row to push its detail, and waits for the
    // first page of orders.
    std::shared_ptr<MonthDetailVC> openDetail(long row)
    {
        const auto month = openMonth();
        if (!month)
            return nullptr;
        EXPECT_TRUE(driver->selectTableRow(month->monthTableView(), platform::NSIndexPath::indexPathForRow(row, 0)));
        settle();
        auto detail = top<MonthDetailVC>();
        EXPECT_TRUE(detail);
        if (detail)
            awaitPage(detail);
        return detail;
    }

    // Waits until the detail's list has finished loading pages, failing the expectation otherwise.
    void awaitPage(const std::shared_ptr<MonthDetailVC>& detail) { EXPECT_TRUE(awaitListPages(detail)); }

    // Order numbers as shown, in list order; an order without one contributes the empty text.
    std::vector<std::string> orders(const std::shared_ptr<MonthDetailVC>& detail) const
    {
        std::vector<std::string> numbers;
        for (const auto& order : detail->monthDetailArray())
            numbers.push_back(order->orderNO().value_or(""));
        return numbers;
    }

    // Asks the finance service directly, as demo_promoter, for one page of this month's
    // unconfirmed fees of one type, sent as [station, "CURRENTMONTH", code, page]; returns the
    // parsed inner object, whose "data" holds the orders. For example backendPage("1", 2) is page
    // 2 of type 1.
    nlohmann::json backendPage(const std::string& code, int page)
    {
        const auto res = gatewayCall(signIn("demo_promoter"), backend::kFinanceService,
            "getUnconfirmFeeDetailByTypeByPage",
            std::string("[\"") + kDemoStation + "\",\"CURRENTMONTH\",\"" + code + "\"," + std::to_string(page) + "]");
        return backend::testing::parseJson(backend::testing::parseJson(res->body).value("data", "{}"));
    }
};

// Returns the number label of the row's cell, or "<no cell>" when the row has no MonthCell, such
// as when it is off screen.
std::string monthCellNumber(const std::shared_ptr<MonthVC>& month, long row)
{
    auto cell = std::dynamic_pointer_cast<MonthCell>(
        month->monthTableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
    return cell ? cell->numberLab()->text() : "<no cell>";
}

} // namespace

TEST_F(CommissionMonthTest, FiveFeeTypesShowTheBackEndsSums)
{
    signInAs("demo_promoter", kDemoStation);
    const auto month = openMonth();
    ASSERT_TRUE(month);
    EXPECT_EQ(month->title(), "本月佣金明细");
    const auto res = gatewayCall(signIn("demo_promoter"), backend::kFinanceService, "getUnconfirmFeeSum",
        std::string("[\"") + kDemoStation + "\",\"CURRENTMONTH\"]");
    // The reply's "data" text is parsed a second time to reach the inner "data" array of sums.
    const auto sums = backend::testing::parseJson(backend::testing::parseJson(res->body).value("data", "{}"))["data"];
    // Keyed by business type; a type given twice keeps its later sum.
    std::map<int, double> byType;
    for (const auto& sum : sums)
        byType[sum["businessType"].template get<int>()] = sum["sumMoney"].template get<double>();
    // The five rows in screen order with the business type each one shows: 1, 2, 11, 12 and 6.
    const struct {
        const char* title;
        int type;
    } rows[] = { { "代购订单提成(单位:元)", 1 }, { "推广客户订单提成(单位:元)", 2 },
        { "代购订单退货代扣(单位:元)", 11 }, { "推广客户订单退货代扣(单位:元)", 12 }, { "调账(单位:元)", 6 } };
    ASSERT_EQ(month->monthTableView()->numberOfRowsInSection(0), 5);
    for (long row = 0; row < 5; ++row) {
        SCOPED_TRACE(rows[row].title);
        month->monthTableView()->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0),
            platform::UITableViewScrollPositionNone, false);
        auto cell = std::dynamic_pointer_cast<MonthCell>(
            month->monthTableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLab()->text(), rows[row].title);
        ASSERT_TRUE(byType.count(rows[row].type));
        // The expected text formats the sum after narrowing it to float, to match single-precision
        // formatting on screen.
        EXPECT_EQ(cell->numberLab()->text(),
            platform::NSString::stringWithFormat("%0.2f", static_cast<float>(byType[rows[row].type])));
    }
    const auto views = pageViews();
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back(), std::make_pair(std::string("benyue1"), std::string("yongjin")));
}

TEST_F(CommissionMonthTest, OnlyTheShownTypesFillRowsAndTheLaterOfTwoWins)
{
    signInAs("demo_promoter", kDemoStation);
    // A crafted sum list: types 3, 5 and 7 have no row, type 1 comes twice with the later as the
    // text "7.25", and 42 and "text" are not objects.
    addGatewayFault({ { "envelope",
        gatewayEnvelope({ { "data",
            { { { "businessType", 3 }, { "sumMoney", 9 } }, { { "businessType", 1 }, { "sumMoney", 4 } },
                { { "businessType", 5 }, { "sumMoney", 9 } }, { { "businessType", 1 }, { "sumMoney", "7.25" } },
                { { "businessType", 7 }, { "sumMoney", 9 } }, { { "businessType", 11 }, { "sumMoney", -1.5 } },
                { { "businessType", 2 }, { "sumMoney", 0 } }, 42, "text" } } }) } });
    const auto month = openMonth();
    ASSERT_TRUE(month);
    // Row by row: type 1 takes its later value "7.25", type 2's 0 becomes "0.00", type 11 shows
    // "-1.50", and types 12 and 6, absent from the reply, keep the bare "0".
    const char* expected[] = { "7.25", "0.00", "-1.50", "0", "0" };
    for (long row = 0; row < 5; ++row) {
        month->monthTableView()->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0),
            platform::UITableViewScrollPositionNone, false);
        EXPECT_EQ(monthCellNumber(month, row), expected[row]) << row;
    }
}

TEST_F(CommissionMonthTest, TheDetailPagesThroughTheOrdersAndSwitchesType)
{
    signInAs("demo_promoter", kDemoStation);
    const auto detail = openDetail(0);
    ASSERT_TRUE(detail);
    namespace MJ = platform::UIScrollViewMJRefresh;
    EXPECT_EQ(detail->navTitleLab()->text(), "代购订单提成");
    EXPECT_EQ(detail->tableTitleLab()->text(), "代购订单提成(元)");
    EXPECT_EQ(detail->totalNumLab()->text(),
        platform::NSString::stringWithFormat("%0.2f", (*detail->sectionArray())[0].object->sumMoney()));
    // The back-end's pages 1 and 2 of type 1, for comparing order numbers.
    const auto first = backendPage("1", 1), second = backendPage("1", 2);
    ASSERT_EQ(detail->monthDetailArray().size(), 10u);
    EXPECT_EQ(orders(detail).front(), first["data"][0]["billCode"]);
    // With more pages to come the footer is offered.
    EXPECT_FALSE(MJ::isFooterHidden(detail->detailTableView()));

    pullUp(detail->detailTableView());
    awaitPage(detail);
    // The second page appends all its orders after the first 10.
    ASSERT_EQ(detail->monthDetailArray().size(), 10 + second["data"].size());
    EXPECT_EQ(orders(detail).back(), second["data"].back()["billCode"]);
    EXPECT_TRUE(MJ::isFooterHidden(detail->detailTableView())) << "the second page is the last";

    // The title drops down the five types with a check on the current one.
    ASSERT_TRUE(driver->tap(detail->instructionsBtn()));
    settle();
    const auto list = detail->timeListView();
    EXPECT_TRUE(driver->isVisible(*list));
    EXPECT_EQ(list->timeTableView()->numberOfRowsInSection(0), 5);
    for (long row = 0; row < 5; ++row) {
        auto cell = std::dynamic_pointer_cast<ClientTimeCell>(
            list->timeTableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        // Exactly row 0, the current type, shows its check.
        EXPECT_EQ(!cell->accessoryIV()->isHidden(), row == 0) << row;
    }
    // The dimmed area below the rows does nothing.
    const auto requests = gatewayCalls().size();
    ASSERT_TRUE(driver->tapAt({ 160, 64 + 5 * 44 + 60 }));
    settle();
    EXPECT_TRUE(driver->isVisible(*list));
    // The tap on the dimmed area sends no request.
    EXPECT_EQ(gatewayCalls().size(), requests);

    // Row 3 is type 12; choosing it hides the list and loads that type's page 1.
    ASSERT_TRUE(driver->selectTableRow(list->timeTableView(), platform::NSIndexPath::indexPathForRow(3, 0)));
    awaitPage(detail);
    EXPECT_FALSE(driver->isVisible(*list));
    EXPECT_EQ(detail->navTitleLab()->text(), "推广客户退货代扣");
    EXPECT_EQ(detail->tableTitleLab()->text(), "推广客户订单退货代扣(元)");
    const auto asked = paramsOf("getUnconfirmFeeDetailByTypeByPage");
    ASSERT_FALSE(asked.empty());
    // The last request asks for type "12", page 1.
    EXPECT_EQ(asked.back(), std::string("[\"") + kDemoStation + "\",\"CURRENTMONTH\",\"12\",1]");
    const auto returns = backendPage("12", 1);
    EXPECT_EQ(detail->monthDetailArray().size(), returns["data"].size());
    const auto views = pageViews();
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back(), std::make_pair(std::string("benyue2"), std::string("benyue1")));
}

// A page that comes back after the person switched type belongs to the old type: it changes
// nothing, and the list holds the new type's orders alone.
TEST_F(CommissionMonthTest, APageOfTheTypeLeftBehindChangesNothing)
{
    signInAs("demo_promoter", kDemoStation);
    const auto detail = openDetail(0);
    ASSERT_TRUE(detail);
    namespace MJ = platform::UIScrollViewMJRefresh;
    // Holds the pull-up's page 2 request on the back-end.
    const int64_t held = addGatewayFault({ { "hold", true } });
    pullUp(detail->detailTableView());
    ASSERT_TRUE(MJ::isFooterRefreshing(detail->detailTableView()));
    // The progress view covers the list while page 2 runs; the choice comes as the list's own.
    detail->selectClientWithIndex(3);
    EXPECT_TRUE(detail->monthDetailArray().empty()) << "the old type's orders are gone at once";
    releaseHeld(held);
    ASSERT_TRUE(awaitListPages(detail));
    EXPECT_FALSE(MJ::isFooterRefreshing(detail->detailTableView())) << "the late page ends its own loading";
    std::set<std::string> returns;
    // The expected set is type 12's first page from the back-end.
    const auto page = backendPage("12", 1);
    for (const auto& order : page["data"])
        returns.insert(order["billCode"].get<std::string>());
    const auto shown = orders(detail);
    EXPECT_EQ(shown.size(), returns.size());
    for (const auto& number : shown)
        EXPECT_TRUE(returns.count(number)) << number;
    // The page counter belongs to the new type, so it reads 1.
    EXPECT_EQ(detail->pager().currentPage(), 1);
}

TEST_F(CommissionMonthTest, AFailedNextPageIsAskedForAgain)
{
    signInAs("demo_promoter", kDemoStation);
    const auto detail = openDetail(0);
    ASSERT_TRUE(detail);
    // Three ways a page 2 can fail: a refusal code, a dropped connection, and a 502 whose body is
    // not JSON.
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "refused", { { "envelope", { { "code", 3001 }, { "msg", "无权查询该站点的数据" } } } } },
        { "dropped", { { "drop", true } } },
        { "no JSON", { { "body", "<html>busy</html>" }, { "status", 502 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pull-down resets the list to the first 10 before each case.
        pullDown(detail->detailTableView());
        awaitPage(detail);
        ASSERT_EQ(detail->monthDetailArray().size(), 10u);
        addGatewayFault(c.fault);
        pullUp(detail->detailTableView());
        awaitPage(detail);
        // A failed page leaves the rows and the counter as they were, so the next pull-up asks for
        // page 2 again.
        EXPECT_EQ(detail->monthDetailArray().size(), 10u);
        EXPECT_EQ(detail->pager().currentPage(), 1);
        pullUp(detail->detailTableView());
        awaitPage(detail);
        // The back-end logs the pages it answered itself: the one after the failure is page 2.
        const auto answered = paramsOf("getUnconfirmFeeDetailByTypeByPage");
        ASSERT_FALSE(answered.empty());
        EXPECT_EQ(answered.back(), std::string("[\"") + kDemoStation + "\",\"CURRENTMONTH\",\"1\",2]");
        EXPECT_EQ(detail->pager().currentPage(), 2);
        const auto shown = orders(detail);
        // Equal sizes of the set and the list mean no order number repeats.
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "no order twice";
        EXPECT_GT(shown.size(), 10u);
    }
}

// Replies no service of ours sends: the list stays usable and keeps its rows.
TEST_F(CommissionMonthTest, HostileGatewayPagesLeaveTheListUsable)
{
    signInAs("demo_promoter", kDemoStation);
    const auto detail = openDetail(0);
    ASSERT_TRUE(detail);
    namespace MJ = platform::UIScrollViewMJRefresh;
    // A well-formed order that several pages below carry among other content.
    const nlohmann::json order = { { "billCode", "X1" }, { "orderAmount", 1 }, { "money", 0.03 }, { "id", 1 } };
    // Each case gives the row count and totalPage the list should end with. The totalPage text "3"
    // and number 3 both set 3 and append the one order, reaching 11 rows; a missing, negative or
    // 2^40 value leaves totalPage as before while the order is still appended; a page whose data
    // holds anything but a clean order list appends nothing.
    const struct {
        const char* name;
        nlohmann::json envelope;
        size_t rows;
        long totalPage; // -1: as before
    } cases[] = {
        { "data not a text", { { "code", 0 }, { "data", { { "data", { order } } } } }, 10, -1 },
        { "data not JSON", { { "code", 0 }, { "data", "{\"data\":[" } }, 10, -1 },
        { "data a JSON array", { { "code", 0 }, { "data", "[1,2]" } }, 10, -1 },
        { "inner data not an array", gatewayEnvelope({ { "data", { { "billCode", "X1" } } } }), 10, -1 },
        { "inner data of other kinds", gatewayEnvelope({ { "data", { 1, "x", nullptr, order } } }), 10, -1 },
        { "totalPage text", gatewayEnvelope({ { "data", { order } }, { "pageUtil", { { "totalPage", "3" } } } }), 11,
            3 },
        { "totalPage number", gatewayEnvelope({ { "data", { order } }, { "pageUtil", { { "totalPage", 3 } } } }), 11,
            3 },
        { "totalPage missing", gatewayEnvelope({ { "data", { order } }, { "pageUtil", nlohmann::json::object() } }), 11,
            -1 },
        { "totalPage negative", gatewayEnvelope({ { "data", { order } }, { "pageUtil", { { "totalPage", -1 } } } }), 11,
            -1 },
        { "totalPage 2^40", gatewayEnvelope({ { "data", { order } }, { "pageUtil", { { "totalPage", 1LL << 40 } } } }),
            11, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pullDown(detail->detailTableView());
        awaitPage(detail);
        ASSERT_EQ(detail->monthDetailArray().size(), 10u);
        // Remembered so the cases that must not change totalPage can compare against it.
        const long before = detail->pager().totalPage();
        addGatewayFault({ { "envelope", c.envelope } });
        pullUp(detail->detailTableView());
        awaitPage(detail);
        EXPECT_EQ(detail->monthDetailArray().size(), c.rows);
        EXPECT_EQ(detail->pager().totalPage(), c.totalPage < 0 ? before : c.totalPage);
        // The counter moves to 2 only when the page was appended.
        EXPECT_EQ(detail->pager().currentPage(), c.rows > 10 ? 2 : 1);
        // The footer stays offered in every case, so another pull-up remains possible.
        EXPECT_FALSE(MJ::isFooterHidden(detail->detailTableView()));
    }
}

TEST_F(CommissionMonthTest, GoneMonthScreensHearNothingOfTheirRequests)
{
    signInAs("demo_promoter", kDemoStation);
    const auto month = openMonth();
    ASSERT_TRUE(month);
    std::weak_ptr<MonthVC> weakMonth;
    std::weak_ptr<MonthDetailVC> weakDetail;
    const std::size_t callsBefore = answered("/mvc/rpxHttpGWP");
    int64_t heldDetail = 0;
    int64_t heldMonth = 0;
    {
        heldDetail = addGatewayFault({ { "hold", true } });
        auto detail = MonthDetailVC::create();
        detail->setSectionArray(month->monthArray());
        homeNav()->pushViewController(detail, false);
        settle();
        // The screen goes while its request is held on the back-end, not before it was sent.
        ASSERT_TRUE(runUntil([&] { return heldRequests(heldDetail) == 1; }));
        weakDetail = detail;
        homeNav()->popViewControllerAnimated(false);
    }
    {
        heldMonth = addGatewayFault({ { "hold", true } });
        auto again = MonthVC::create();
        homeNav()->pushViewController(again, false);
        settle();
        // The new month screen's sum request is held in the same way.
        ASSERT_TRUE(runUntil([&] { return heldRequests(heldMonth) == 1; }));
        weakMonth = again;
        homeNav()->popViewControllerAnimated(false);
    }
    settle();
    // Waits for both held requests to be answered on the gateway path.
    ASSERT_TRUE(releaseAndAwaitAnswers({ heldDetail, heldMonth }, "/mvc/rpxHttpGWP", callsBefore + 2));
    ASSERT_TRUE(runUntil([] {
        return platform::NSOperationQueue::mainQueue()->operationCount() == 0 && platform::RunLoop::main().isIdle();
    }));
    // Both screens must be freed once popped, even though their replies came later.
    EXPECT_TRUE(weakDetail.expired());
    EXPECT_TRUE(weakMonth.expired());
}

namespace {

// Delegate that records every index the list reports, in order.
class ClientTimeHost : public ClientTimeViewDelegate {
public:
    void selectClientWithIndex(long index) override { chosen.push_back(index); }
    std::vector<long> chosen;
};

// Visible rows whose check image is not hidden; rows off screen are not inspected.
std::vector<long> checkedRows(const std::shared_ptr<ClientTimeView>& list)
{
    std::vector<long> rows;
    for (const auto& path : list->timeTableView()->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<ClientTimeCell>(list->timeTableView()->cellForRowAtIndexPath(path));
        if (cell && !cell->accessoryIV()->isHidden())
            rows.push_back(path.row());
    }
    return rows;
}

} // namespace

TEST_F(CommissionScreensTest, TheChoiceListMarksOneRowAndRedrawsItsCheck)
{
    signInAs("demo_promoter", kDemoStation);
    auto host = std::make_shared<ClientTimeHost>();
    // The test relies on this height leaving row 1 and row 13 never visible together.
    const auto list = ClientTimeView::create({ 0, 0, 320, 64 + 200 });
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back("choice " + std::to_string(i));
    list->setTimeArray(texts);
    list->setDelegate(host);
    homeNav()->topViewController()->view()->addSubview(list);
    // 25 is past the last of the 20 rows.
    list->setSelectType(25);
    list->layoutIfNeeded();
    EXPECT_TRUE(checkedRows(list).empty()) << "an index outside the list marks no row";

    list->setSelectType(1);
    list->layoutIfNeeded();
    EXPECT_EQ(checkedRows(list), std::vector<long> { 1 });
    // With row 12 at the top, row 1 is scrolled away, so no visible row has a check.
    list->timeTableView()->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(12, 0),
        platform::UITableViewScrollPositionTop, false);
    list->layoutIfNeeded();
    EXPECT_TRUE(checkedRows(list).empty());
    // Selecting row 13 both reports it to the delegate and moves the check there.
    ASSERT_TRUE(driver->selectTableRow(list->timeTableView(), platform::NSIndexPath::indexPathForRow(13, 0)));
    EXPECT_EQ(host->chosen, std::vector<long> { 13 });
    EXPECT_EQ(checkedRows(list), std::vector<long> { 13 });
    // Back at the top, row 1's reused cell must be redrawn without its old check.
    list->timeTableView()->setContentOffset({ 0, 0 });
    list->layoutIfNeeded();
    EXPECT_TRUE(checkedRows(list).empty()) << "row 1 lost its check";
    list->timeTableView()->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(13, 0),
        platform::UITableViewScrollPositionTop, false);
    list->layoutIfNeeded();
    EXPECT_EQ(checkedRows(list), std::vector<long> { 13 });
    list->removeFromSuperview();
}

// A first page that brings nothing readable (no JSON, a refusal, a dropped connection) keeps the
// list, the page counter and the footer as they were.
TEST_F(CommissionMonthTest, AFailedFirstPageKeepsTheListAsItWas)
{
    signInAs("demo_promoter", kDemoStation);
    const auto detail = openDetail(0);
    ASSERT_TRUE(detail);
    namespace MJ = platform::UIScrollViewMJRefresh;
    // A pull-up loads the last page, 15 orders in all, and hides the footer.
    pullUp(detail->detailTableView());
    awaitPage(detail);
    ASSERT_EQ(detail->monthDetailArray().size(), 15u);
    ASSERT_TRUE(MJ::isFooterHidden(detail->detailTableView()));
    const auto before = orders(detail);
    // Each case fails the refreshing page 1: a body that is not JSON, a refusal code, a dropped
    // connection, and an envelope without a code.
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "no JSON", { { "body", "<html>busy</html>" }, { "status", 502 } } },
        { "refused", { { "envelope", { { "code", 3001 }, { "msg", "无权查询该站点的数据" } } } } },
        { "dropped", { { "drop", true } } },
        { "no code", { { "envelope", { { "data", "{\"data\":[]}" } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addGatewayFault(c.fault);
        pullDown(detail->detailTableView());
        awaitPage(detail);
        EXPECT_EQ(orders(detail), before);
        EXPECT_EQ(detail->pager().currentPage(), 2);
        EXPECT_TRUE(MJ::isFooterHidden(detail->detailTableView()));
        // The header must stop refreshing even though nothing from the failed page was applied.
        EXPECT_FALSE(MJ::isHeaderRefreshing(detail->detailTableView()));
    }
}
