// The list of a period's customers that the customers overview opens, against fieldlark-backend's
// gateway: its pages and periods, whose customers it shows, the replies that change nothing, and
// the reading of a page into rows; and the customers and street screens closed with a request
// running.

#include "tests/modules/promoter/PromoterListsPhone.h"

#include <climits>
#include <ctime>

#include "Common/models/ClientDetailModel.h"
#include "modules/promoter/clients/ClientDetailCell.h"
#include "modules/promoter/clients/ClientDetailVC.h"
#include "modules/promoter/clients/ClientTimeCell.h"
#include "modules/promoter/shared/ClientTimeView.h"
#include "modules/promoter/shared/CommissionPager.h"
#include "modules/promoter/street/QHStreetVC.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

using fieldlark::test::labelTexts;
using fieldlark::test::PromoterListsTest;
namespace MJ = platform::UIScrollViewMJRefresh;

// Tokyo keeps one offset all year, so the expected times are plain arithmetic.
constexpr char kClientDetailZone[] = "Asia/Tokyo";
constexpr std::time_t kClientDetailZoneOffset = 9 * 3600;

std::string clientDetailTokyoTime(int64_t millis)
{
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000) + kClientDetailZoneOffset;
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A gateway envelope whose `data` is the JSON text of a customer page.
nlohmann::json clientDetailEnvelope(const nlohmann::json& page, const nlohmann::json& list)
{
    nlohmann::json inner = { { "list", list } };
    if (!page.is_null())
        inner["page"] = page;
    return { { "code", 0 }, { "msg", "" }, { "data", nlohmann::json { { "data", inner } }.dump() } };
}

// `count` customers named prefix1, prefix2, ... from `first` on.
nlohmann::json clientDetailCustomers(const std::string& prefix, int first, int count)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = first; i < first + count; ++i)
        list.push_back({ { "qhAccount", prefix + std::to_string(i) }, { "createTime", 1457000000000LL + i } });
    return list;
}

class ClientDetailTest : public PromoterListsTest {
protected:
    void SetUp() override
    {
        PromoterListsTest::SetUp();
        if (HasFatalFailure())
            return;
        auto facts = platform::DeviceFacts::current();
        facts.timeZoneName = kClientDetailZone;
        platform::DeviceFacts::setCurrent(facts);
    }

    void TearDown() override
    {
        platform::DeviceFacts::resetForTesting();
        PromoterListsTest::TearDown();
    }

    // From the home tile, through a tap on the overview's text (a row's title or its number).
    std::shared_ptr<ClientDetailVC> openList(const std::string& text)
    {
        const auto customers = openCustomers();
        if (!customers)
            return nullptr;
        EXPECT_TRUE(driver->tapText(text)) << driver->lastError();
        const auto detail = std::dynamic_pointer_cast<ClientDetailVC>(top());
        EXPECT_TRUE(detail) << text;
        if (detail) {
            EXPECT_TRUE(awaitPages(detail));
        }
        return detail;
    }

    bool awaitPages(const std::shared_ptr<ClientDetailVC>& detail)
    {
        return awaitReplies([&] { return detail->pager().pendingPages() == 0; }, detail->vcNetManger(), detail->view());
    }

    std::vector<GatewayExchange> pages() const { return gatewayExchanges("getMyCustomersByPage"); }
    // The last page asked for of a period. A delayed page is logged when it is answered, so the
    // last entry of the log may be of another period.
    GatewayExchange lastPageOf(const std::string& type) const
    {
        const auto all = pages();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->param.value("type", "") == type)
                return *it;
        return {};
    }

    // Until the back-end has taken every scripted fault (a delayed request has reached it).
    bool awaitFaultsTaken()
    {
        return runUntil([&] {
            for (const auto& fault : control("GET", "/control/faults").value("faults", nlohmann::json::array()))
                if (fault.value("remaining", 0) > 0)
                    return false;
            return true;
        });
    }

    static std::vector<std::string> accounts(const std::shared_ptr<ClientDetailVC>& detail)
    {
        std::vector<std::string> names;
        for (const auto& customer : detail->detailArray())
            names.push_back(customer->qhAccount().value_or("(none)"));
        return names;
    }

    static std::vector<std::string> accountsOf(const nlohmann::json& answer)
    {
        std::vector<std::string> names;
        if (answer.is_object() && answer.contains("data") && answer["data"].contains("list"))
            for (const auto& customer : answer["data"]["list"])
                names.push_back(customer.value("qhAccount", "(none)"));
        return names;
    }

    static long totalRowOf(const nlohmann::json& answer)
    {
        return answer.is_object() && answer.contains("data") ? answer["data"]["page"].value("totalRow", -1L) : -1L;
    }

    std::shared_ptr<ClientDetailCell> cellAt(const std::shared_ptr<ClientDetailVC>& detail, long row)
    {
        const auto path = platform::NSIndexPath::indexPathForRow(row, 0);
        detail->detailTableView()->scrollToRowAtIndexPath(path, platform::UITableViewScrollPositionTop, false);
        driver->settle();
        return std::dynamic_pointer_cast<ClientDetailCell>(detail->detailTableView()->cellForRowAtIndexPath(path));
    }
};

TEST_F(ClientDetailTest, TheListComesTwentyAtATimeAndTheTitleSwitchesThePeriod)
{
    const auto detail = openList("客户总数（个）");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->navTitleLab()->text(), "全部");
    EXPECT_EQ(detail->tableTitleLab()->text(), "数量 (个)");
    EXPECT_EQ(detail->totalNumLab()->text(), "57");
    auto sent = pages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param["type"], "ALL");
    EXPECT_EQ(sent[0].param["page"]["curPage"], "1");
    EXPECT_EQ(sent[0].param["page"]["pageSize"], "20");
    EXPECT_EQ(sent[0].param["qhAccount"], "demo_promoter");
    ASSERT_EQ(detail->detailTableView()->numberOfRowsInSection(0), 20);
    EXPECT_EQ(accounts(detail), accountsOf(sent[0].answer));
    // Every row: its account and its registration time in the phone's time zone.
    const auto& list = sent[0].answer["data"]["list"];
    for (long row : { 0L, 19L }) {
        SCOPED_TRACE(row);
        const auto cell = cellAt(detail, row);
        ASSERT_TRUE(cell);
        const auto texts = labelTexts(cell->contentView());
        EXPECT_EQ(texts,
            (std::vector<std::string> { "栖槐账号", list[row]["qhAccount"].get<std::string>(), "注册日期",
                clientDetailTokyoTime(list[row]["createTime"].get<int64_t>()) }));
    }
    EXPECT_FALSE(MJ::isFooterHidden(detail->detailTableView()));

    // Two pull-ups: 20, then the last 17, and the footer goes.
    const size_t totals[] = { 40, 57 };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        pullUp(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        EXPECT_EQ(detail->detailArray().size(), totals[i]);
        EXPECT_EQ(pages().back().param["page"]["curPage"], std::to_string(i + 2));
        EXPECT_EQ(MJ::isFooterHidden(detail->detailTableView()), i == 1);
    }
    // The three pages in order, each once.
    std::vector<std::string> served;
    for (const auto& page : pages())
        for (auto& name : accountsOf(page.answer))
            served.push_back(std::move(name));
    EXPECT_EQ(accounts(detail), served);

    // The title drops the periods down, the arrow pointing up, "全部" checked.
    ASSERT_TRUE(driver->tap(detail->instructionsBtn())) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(driver->isVisible(*detail->timeListView()));
    EXPECT_EQ(detail->navUpAndBottomImg()->image()->name(), "pullUp_icon");
    const auto periods = detail->timeListView()->timeTableView();
    ASSERT_EQ(periods->numberOfRowsInSection(0), 3);
    for (long row = 0; row < 3; ++row) {
        const auto cell = std::dynamic_pointer_cast<ClientTimeCell>(
            periods->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->accessoryIV()->isHidden(), row == 2) << row;
    }

    // "本周新增": the week's first page, the list closed and the arrow down again.
    ASSERT_TRUE(driver->selectTableRow(periods, platform::NSIndexPath::indexPathForRow(0, 0))) << driver->lastError();
    ASSERT_TRUE(awaitPages(detail));
    EXPECT_FALSE(driver->isVisible(*detail->timeListView()));
    EXPECT_EQ(detail->navUpAndBottomImg()->image()->name(), "pullDown_icon");
    EXPECT_EQ(detail->navTitleLab()->text(), "本周新增");
    sent = pages();
    EXPECT_EQ(sent.back().param["type"], "WEEK");
    EXPECT_EQ(sent.back().param["page"]["curPage"], "1");
    const auto counts = demoCounts();
    ASSERT_TRUE(counts.contains("numOfWeek"));
    EXPECT_EQ(detail->totalNumLab()->text(), std::to_string(counts["numOfWeek"].get<long>()));
    EXPECT_EQ(accounts(detail), accountsOf(sent.back().answer));
    EXPECT_EQ(MJ::isFooterHidden(detail->detailTableView()),
        sent.back().answer["data"]["page"].value("totalPage", 0) == 1);
}

// Each of the overview's rows, by its title or its number, opens the list of its period.
TEST_F(ClientDetailTest, EachRowOpensItsPeriod)
{
    const struct {
        const char* tap;
        const char* title;
        const char* type;
    } cases[] = {
        { "本周新增客户（个）", "本周新增", "WEEK" },
        { "本月新增客户（个）", "本月新增", "MONTH" },
        { "57", "全部", "ALL" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        const auto detail = openList(c.tap);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->navTitleLab()->text(), c.title);
        const auto sent = pages();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().param["type"], c.type);
        EXPECT_EQ(detail->totalNumLab()->text(), std::to_string(totalRowOf(sent.back().answer)));
        EXPECT_EQ(accounts(detail), accountsOf(sent.back().answer));
        backHome();
    }
}

// The list asks for the signed-in promoter's own customers, under the pin as the login holds it.
TEST_F(ClientDetailTest, EachPromoterSeesTheirOwnCustomers)
{
    for (const char* account : { "li_chunhua", "zhao_promoter" }) {
        SCOPED_TRACE(account);
        const auto signedIn = signIn(account);
        storeTicket(backend::testing::escape(signedIn.pin), signedIn.tgt);
        phone->signIn(signedIn.pin, std::string(account));
        const auto detail = openList("客户总数（个）");
        ASSERT_TRUE(detail);
        const auto sent = pages();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().param["qhAccount"], signedIn.pin);
        ASSERT_TRUE(sent.back().answer.is_object()) << "the service answered a page";
        EXPECT_EQ(accounts(detail), accountsOf(sent.back().answer));
        EXPECT_EQ(detail->totalNumLab()->text(), std::to_string(totalRowOf(sent.back().answer)));
        backHome();
    }
}

TEST_F(ClientDetailTest, AFailedNextPageIsAskedForAgain)
{
    const auto detail = openList("客户总数（个）");
    ASSERT_TRUE(detail);
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "refusal", { { "envelope", { { "code", 5000 }, { "msg", "系统繁忙" } } } } },
        { "drop", { { "drop", true } } },
        { "HTML", { { "body", "<html>busy</html>" }, { "contentType", "text/html" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pullDown(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        ASSERT_EQ(detail->detailArray().size(), 20u);
        scriptGateway(c.fault);
        pullUp(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        EXPECT_EQ(detail->detailArray().size(), 20u);
        EXPECT_EQ(detail->pager().currentPage(), 1);
        EXPECT_FALSE(MJ::isFooterRefreshing(detail->detailTableView()));
        EXPECT_EQ(detail->totalNumLab()->text(), "57");
        pullUp(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        EXPECT_EQ(pages().back().param["page"]["curPage"], "2") << "the same page again";
        EXPECT_EQ(detail->detailArray().size(), 40u);
    }
}

// A pull-down that brings no readable first page keeps what the list showed.
TEST_F(ClientDetailTest, AFailedPullDownKeepsTheRowsAndTheTotal)
{
    const auto detail = openList("客户总数（个）");
    ASSERT_TRUE(detail);
    pullUp(detail->detailTableView());
    ASSERT_TRUE(awaitPages(detail));
    ASSERT_EQ(detail->detailArray().size(), 40u);
    const auto before = accounts(detail);
    const struct {
        const char* name;
        nlohmann::json fault;
    } cases[] = {
        { "HTML", { { "body", "<html>busy</html>" }, { "contentType", "text/html" } } },
        { "drop", { { "drop", true } } },
        { "data not JSON", { { "envelope", { { "code", 0 }, { "data", "not json" } } } } },
        { "refusal", { { "envelope", { { "code", 5000 }, { "msg", "系统繁忙" } } } } },
        { "no list", { { "envelope", clientDetailEnvelope({ { "totalPage", 1 }, { "totalRow", 0 } }, nullptr) } } },
        { "no code",
            { { "envelope", { { "data", clientDetailEnvelope(nullptr, nlohmann::json::array())["data"] } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptGateway(c.fault);
        pullDown(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        EXPECT_EQ(accounts(detail), before);
        EXPECT_EQ(detail->totalNumLab()->text(), "57");
        EXPECT_EQ(detail->pager().currentPage(), 2);
        EXPECT_FALSE(MJ::isHeaderRefreshing(detail->detailTableView()));
        EXPECT_FALSE(MJ::isFooterHidden(detail->detailTableView()));
    }
}

// Scripted first pages: the page count decides the footer at once, elements that are not objects
// are skipped, and the texts of a row are shown as they are.
TEST_F(ClientDetailTest, ScriptedPagesDecideTheFooterAndShowTheirTextsAsTheyAre)
{
    const auto detail = openList("客户总数（个）");
    ASSERT_TRUE(detail);
    const nlohmann::json list = { { { "qhAccount", "%@ %n" }, { "createTime", 1500 } }, 7, "x", nullptr,
        { { "createTime", 0 } }, nlohmann::json::array() };
    const struct {
        const char* name;
        nlohmann::json page;
        bool footerHidden;
        const char* total;
    } cases[] = {
        { "one page", { { "totalPage", 1 }, { "totalRow", 2 } }, true, "2" },
        { "no page count", { { "totalPage", 0 }, { "totalRow", 2 } }, false, "2" },
        { "counts as texts", { { "totalPage", "1" }, { "totalRow", "9" } }, true, "9" },
        { "no page block", nullptr, false, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptGateway({ { "envelope", clientDetailEnvelope(c.page, list) } });
        pullDown(detail->detailTableView());
        ASSERT_TRUE(awaitPages(detail));
        EXPECT_EQ(MJ::isFooterHidden(detail->detailTableView()), c.footerHidden);
        EXPECT_EQ(detail->totalNumLab()->text(), c.total);
        ASSERT_EQ(detail->detailTableView()->numberOfRowsInSection(0), 2);
        const auto first = cellAt(detail, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->accountLab()->text(), "%@ %n");
        EXPECT_EQ(first->dateLab()->text(), clientDetailTokyoTime(1500));
        const auto second = cellAt(detail, 1);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->accountLab()->text(), "");
        EXPECT_EQ(second->dateLab()->text(), "1970-01-01 09:00:00");
    }
}

// A page of the period left behind (the person switched period while it ran) adds nothing when it
// comes, and takes nothing back from the new period's counter when it fails or is cancelled.
TEST_F(ClientDetailTest, APageOfThePeriodLeftBehindChangesNothing)
{
    const auto detail = openList("客户总数（个）");
    ASSERT_TRUE(detail);

    // A late second page of "全部" after the switch to "本周新增".
    const int64_t late = scriptGateway({ { "hold", true } });
    pullUp(detail->detailTableView());
    ASSERT_TRUE(awaitFaultsTaken());
    detail->selectClientWithIndex(0);
    EXPECT_TRUE(detail->detailArray().empty()) << "the period left is gone at once";
    EXPECT_EQ(detail->totalNumLab()->text(), "0");
    releaseHeld(late);
    ASSERT_TRUE(awaitPages(detail));
    EXPECT_FALSE(MJ::isFooterRefreshing(detail->detailTableView())) << "the late page ends its own loading";
    const auto week = lastPageOf("WEEK");
    EXPECT_EQ(week.param["page"]["curPage"], "1");
    EXPECT_EQ(accounts(detail), accountsOf(week.answer));
    EXPECT_EQ(detail->pager().currentPage(), 1);

    // Back to "全部"; its second page runs while the week's first two pages come and go, and is then
    // cancelled from the progress view: the week's counter stays at 2.
    detail->selectClientWithIndex(2);
    ASSERT_TRUE(awaitPages(detail));
    ASSERT_EQ(detail->detailArray().size(), 20u);
    scriptGateway({ { "hold", true } });
    pullUp(detail->detailTableView());
    ASSERT_TRUE(awaitFaultsTaken());
    scriptGateway({ { "envelope",
        clientDetailEnvelope({ { "totalPage", 3 }, { "totalRow", 45 } }, clientDetailCustomers("w", 1, 20)) } });
    scriptGateway({ { "envelope",
        clientDetailEnvelope({ { "totalPage", 3 }, { "totalRow", 45 } }, clientDetailCustomers("w", 21, 20)) } });
    detail->selectClientWithIndex(0);
    ASSERT_TRUE(runUntil([&] { return detail->detailArray().size() == 20 && detail->pager().pendingPages() == 1; }));
    // The progress view of the running page covers the list: the footer's own action.
    detail->loadMoreData();
    ASSERT_TRUE(runUntil([&] { return detail->detailArray().size() == 40 && detail->pager().pendingPages() == 1; }));
    EXPECT_EQ(detail->pager().currentPage(), 2);
    const auto hud = platform::MBProgressHUD::HUDForView(detail->view());
    ASSERT_TRUE(hud) << "the page of \"全部\" still runs";
    ASSERT_TRUE(driver->tap(hud)) << driver->lastError();
    ASSERT_TRUE(awaitPages(detail));
    EXPECT_EQ(detail->pager().currentPage(), 2);
    EXPECT_EQ(detail->detailArray().size(), 40u);
    EXPECT_EQ(detail->detailArray().front()->qhAccount(), "w1");
    EXPECT_EQ(detail->totalNumLab()->text(), "45");
    pullUp(detail->detailTableView());
    ASSERT_TRUE(awaitPages(detail));
    EXPECT_EQ(lastPageOf("WEEK").param["page"]["curPage"], "3");
}

// Screens closed while their request runs are left alone by the reply.
TEST_F(ClientDetailTest, ScreensClosedWithARequestRunningAreNotTouched)
{
    const struct {
        const char* name;
        const char* path;
        std::function<std::shared_ptr<platform::UIViewController>()> make;
    } cases[] = {
        { "customers", "/pzt/getCustomerInfo", [] { return ClientTableVC::create(); } },
        { "street", "/pzt/getCategoryQhStreet", [] { return QHStreetVC::create(); } },
        { "customer list", "/mvc/rpxHttpGWP",
            [] {
                auto detail = ClientDetailVC::create();
                detail->setSelectType(1);
                return detail;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addFault({ { "path", c.path }, { "hold", true }, { "times", 1 } });
        std::weak_ptr<platform::UIViewController> closed;
        {
            auto screen = c.make();
            navigation->pushViewController(screen, false);
            driver->settle();
            closed = screen;
            navigation->popViewControllerAnimated(false);
        }
        driver->settle();
        EXPECT_TRUE(runUntil([&] { return closed.expired(); }));
        // Removing the faults lets the held request go, to nobody; a request cancelled before it
        // reached the back-end leaves its fault behind, which goes too.
        control("DELETE", "/control/faults");
    }
}

// Table: a customer page read into rows. Elements that are not objects are skipped; a row without
// an account shows none; the time is the device's, cut to whole seconds; any `createTime` reads.
TEST(ClientDetailRowsTest, ElementsOfAPageBecomeRows)
{
    auto facts = platform::DeviceFacts::current();
    facts.timeZoneName = "America/New_York";
    platform::DeviceFacts::setCurrent(facts);
    const struct {
        const char* name;
        nlohmann::json element;
        const char* account;
        const char* time; // nullptr: any text
    } cases[] = {
        { "createTime 0", { { "qhAccount", "a" }, { "createTime", 0 } }, "a", "1969-12-31 19:00:00" },
        { "no createTime", { { "qhAccount", "b" } }, "b", "1969-12-31 19:00:00" },
        { "1500 ms", { { "qhAccount", "c" }, { "createTime", 1500 } }, "c", "1969-12-31 19:00:01" },
        { "1500 as text", { { "qhAccount", "d" }, { "createTime", "1500" } }, "d", "1969-12-31 19:00:01" },
        { "abc", { { "qhAccount", "e" }, { "createTime", "abc" } }, "e", "1969-12-31 19:00:00" },
        { "summer", { { "qhAccount", "f" }, { "createTime", 1465000000000LL } }, "f", "2016-06-03 20:26:40" },
        { "2^63 - 1", { { "qhAccount", "g" }, { "createTime", LLONG_MAX } }, "g", nullptr },
        { "null createTime", { { "qhAccount", "h" }, { "createTime", nullptr } }, "h", "1969-12-31 19:00:00" },
        { "no qhAccount", { { "createTime", 0 } }, "", "1969-12-31 19:00:00" },
        { "qhAccount a number", { { "qhAccount", 12 } }, "12", "1969-12-31 19:00:00" },
        { "qhAccount a format", { { "qhAccount", "%@%n%d" } }, "%@%n%d", "1969-12-31 19:00:00" },
    };
    nlohmann::json list = nlohmann::json::array();
    for (const auto& c : cases) {
        list.push_back(c.element);
        list.push_back(7);
    }
    list.push_back("x");
    list.push_back(nullptr);
    list.push_back(nlohmann::json::array({ 1 }));
    CommissionPager pager(CommissionPager::Format::CustomerPage);
    const auto outcome
        = pager.finish(pager.beginFirstPage(), clientDetailEnvelope({ { "totalPage", 1 }, { "totalRow", 11 } }, list));
    ASSERT_TRUE(outcome.accepted);
    ASSERT_EQ(outcome.items.size(), std::size(cases)) << "only the objects";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto customer = ClientDetailVC::customerOfElement(outcome.items[i]);
        ASSERT_TRUE(customer);
        EXPECT_EQ(customer->qhAccount(), c.account);
        ASSERT_TRUE(customer->createTime());
        if (c.time) {
            EXPECT_EQ(customer->createTime(), c.time);
        }
    }
    EXPECT_FALSE(ClientDetailVC::customerOfElement(7));
    EXPECT_FALSE(ClientDetailVC::customerOfElement(nlohmann::json::array()));
    platform::DeviceFacts::resetForTesting();
}

// Table: what a customer page reply may change, and the counter it leaves.
TEST(ClientDetailPagesTest, CustomerRepliesAndTheCounterTheyLeave)
{
    const nlohmann::json one = clientDetailCustomers("c", 1, 1);
    const struct {
        const char* name;
        std::optional<nlohmann::json> reply;
        bool accepted;
        std::optional<long> totalRow;
        std::optional<bool> footerHidden;
    } cases[] = {
        { "a page", clientDetailEnvelope({ { "totalPage", 3 }, { "totalRow", 45 } }, one), true, 45, false },
        { "the last page", clientDetailEnvelope({ { "totalPage", 1 }, { "totalRow", 1 } }, one), true, 1, true },
        { "totalPage 0", clientDetailEnvelope({ { "totalPage", 0 }, { "totalRow", 0 } }, nlohmann::json::array()), true,
            0, false },
        { "negative counts", clientDetailEnvelope({ { "totalPage", -1 }, { "totalRow", -5 } }, one), true, std::nullopt,
            false },
        { "no page block", clientDetailEnvelope(nullptr, one), true, std::nullopt, false },
        { "no reply", std::nullopt, false, std::nullopt, std::nullopt },
        { "refusal", nlohmann::json { { "code", 5000 }, { "msg", "忙" } }, false, std::nullopt, std::nullopt },
        { "data not JSON", nlohmann::json { { "code", 0 }, { "data", "not json" } }, false, std::nullopt,
            std::nullopt },
        { "data an object", nlohmann::json { { "code", 0 }, { "data", { { "data", { { "list", one } } } } } }, false,
            std::nullopt, std::nullopt },
        { "no list", clientDetailEnvelope({ { "totalPage", 1 } }, nullptr), false, std::nullopt, std::nullopt },
        { "list an object", clientDetailEnvelope({ { "totalPage", 1 } }, { { "qhAccount", "x" } }), false, std::nullopt,
            std::nullopt },
        { "inner data a list", nlohmann::json { { "code", 0 }, { "data", nlohmann::json { { "data", one } }.dump() } },
            false, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommissionPager pager(CommissionPager::Format::CustomerPage);
        const auto outcome = pager.finish(pager.beginFirstPage(), c.reply);
        EXPECT_EQ(outcome.accepted, c.accepted);
        EXPECT_EQ(outcome.totalRow, c.totalRow);
        EXPECT_EQ(outcome.footerHidden, c.footerHidden);
        EXPECT_EQ(pager.currentPage(), c.accepted ? 1 : 0);
    }

    // A pull-down that fails leaves the counter where the list was; a new list that fails its first
    // page leaves it before that page, so the next pull-up asks for the first page.
    CommissionPager pager(CommissionPager::Format::CustomerPage);
    const auto page = clientDetailEnvelope({ { "totalPage", 3 }, { "totalRow", 45 } }, one);
    ASSERT_TRUE(pager.finish(pager.beginFirstPage(), page).accepted);
    ASSERT_TRUE(pager.finish(pager.beginNextPage(), page).accepted);
    EXPECT_FALSE(pager.finish(pager.beginFirstPage(), std::nullopt).accepted);
    EXPECT_EQ(pager.currentPage(), 2);
    EXPECT_FALSE(pager.finish(pager.beginFirstPageOfNewList(), std::nullopt).accepted);
    EXPECT_EQ(pager.currentPage(), 0);
    EXPECT_EQ(pager.beginNextPage().page, 1);
}

} // namespace
