/*
 * Tests of the commission overview screen against the backend's demo promoters, driven through the
 * CommissionScreensTest fixture. The screen's three rows count up to the figures of a getFee
 * reply, and below them it shows either the bound card or a not-bound notice. The tests also feed
 * replies straight to handleCommissionReply to check each kind of value. Further cases cover the
 * help page and the page views it sends, labels reused by scrolling while counting, and a held
 * request answered after the screen has been destroyed.
 */
#include "tests/modules/promoter/CommissionPhone.h"

#include "Common/categories/UILabelNumberAnimation.h"
#include "modules/promoter/commission/CommissionCell.h"
#include "modules/promoter/commission/MonthVC.h"
#include "modules/promoter/profile/HelpVC.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UINavigationController.h"

namespace {

using fieldlark::test::CommissionScreensTest;
using fieldlark::test::kDemoStation;
using fieldlark::test::kLiStation;

// Indexed by row, so the order must match the keys array in the first test: yesterday, this month,
// this month settled.
constexpr const char* kOverviewTitles[] = {
    "昨日获赠佣金（单位：元, 请以实际结算为准）",
    "本月获赠佣金（单位：元, 请以实际结算为准）",
    "本月结算佣金（单位：元）",
};

// Looks up a row in section 0; the cast yields null when the table gives no cell or a cell of
// another type, which is why callers assert on it first.
std::shared_ptr<CommissionCell> overviewCell(const std::shared_ptr<CommissionTableView>& overview, long row)
{
    return std::dynamic_pointer_cast<CommissionCell>(
        overview->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
}

} // namespace

TEST_F(CommissionScreensTest, TheOverviewCountsUpToTheFiguresAndShowsTheBoundCard)
{
    signInAs("demo_promoter", kDemoStation);
    const auto overview = openOverview();
    EXPECT_EQ(overview->title(), "我的佣金");
    // The expected figures come from making the same getFee call directly as demo_promoter, so the
    // test follows the backend's data rather than fixed numbers.
    const nlohmann::json fee = backend::testing::parseJson(formCall("getFee", signIn("demo_promoter"))->body)["data"];
    const char* keys[] = { "yesterdayFee", "currentMonthFee", "currentMonthConfirmedFee" };
    for (long row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const auto cell = overviewCell(overview, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(textOf(cell->titleLab()), kOverviewTitles[row]);
        // Counting may still be under way between two steps; it ends on the figure.
        driver->advance(5);
        EXPECT_EQ(textOf(cell->numberLab()),
            platform::NSString::stringWithFormat("%0.2f", fee[keys[row]].get<double>()));
        EXPECT_FALSE(UILabelNumberAnimation::isCountingNumber(*cell->numberLab()));
        // Only row 0 hides its arrow, which matches the tap below that opens nothing.
        EXPECT_EQ(cell->rightImage()->isHidden(), row == 0);
    }
    EXPECT_TRUE(driver->isVisible(*overview->bindLab()));
    EXPECT_EQ(textOf(overview->bindLab()), "已绑定的银行卡");
    EXPECT_EQ(textOf(overview->cardNumLab()), "中国农业银行 尾号6721");
    EXPECT_TRUE(overview->notBindLab()->isHidden());

    // Row 0 opens nothing.
    ASSERT_TRUE(driver->tap(overviewCell(overview, 0)));
    settle();
    EXPECT_EQ(top<CommissionTableView>(), overview);

    // "帮助" opens the help page; coming back sends the overview's page view again, no request.
    const auto requests = server_->requestLog().since(0, "/pzt/getFee").size();
    ASSERT_TRUE(driver->tapText("帮助"));
    settle();
    const auto help = top<HelpVC>();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title(), "帮助");
    for (const char* text : { "推广员佣金计算规则是怎样的？", "7天退货订单，不计入推广员销售佣金。" })
        EXPECT_TRUE(driver->findViewByText(text)) << text;
    EXPECT_TRUE(driver->findViewByText("推广员佣金 = "
                                       "月度成功销售（代客下单或推广链接注册用户下单）且完成配送的实物类商品（不包含游"
                                       "戏点卡、手机充值卡、彩票或礼品卡等虚拟类产品）订单金额的2%"));
    homeNav()->popViewControllerAnimated(true);
    settle();
    EXPECT_EQ(server_->requestLog().since(0, "/pzt/getFee").size(), requests);
    const std::vector<std::pair<std::string, std::string>> expected
        = { { "yongjin", "home" }, { "bangzhu", "yongjin" }, { "yongjin", "home" } };
    const auto views = pageViews();
    // Guards the end() - 3 below, which needs at least three recorded views.
    ASSERT_GE(views.size(), expected.size());
    // Pairs are (current, previous): the return repeats the overview's first pair exactly.
    EXPECT_EQ(std::vector(views.end() - 3, views.end()), expected);
}

TEST_F(CommissionScreensTest, APromoterWithoutACardIsToldSo)
{
    signInAs("li_chunhua", kLiStation);
    const auto overview = openOverview();
    EXPECT_TRUE(driver->isVisible(*overview->notBindLab()));
    EXPECT_EQ(textOf(overview->notBindLab()), "您还未绑定银行卡");
    EXPECT_TRUE(overview->bindLab()->isHidden());
    EXPECT_TRUE(overview->cardNumLab()->isHidden());
}

// The figure of each row from what the reply holds, and the card line.
TEST_F(CommissionScreensTest, FiguresAndCardFromEveryKindOfValue)
{
    signInAs("demo_promoter", kDemoStation);
    const auto overview = openOverview();
    // Row 0 shows yesterday and row 2 shows the settled month; zero, absent, null, non-numeric and
    // negative values each fall back to a text instead of a figure, while numeric text is parsed,
    // as in "12.5" to "12.50".
    const struct {
        const char* name;
        nlohmann::json value;
        std::string yesterday;
        std::string settled;
    } figures[] = {
        { "zero", 0, "加油推广哦~", "暂未结算" },
        { "numeric text", "12.5", "12.50", "12.50" },
        { "missing", nullptr, "加油推广哦~", "暂未结算" },
        { "below one", 0.5, "0.50", "0.50" },
        { "null", nlohmann::json::value_t::null, "加油推广哦~", "暂未结算" },
        { "not a number", "abc", "加油推广哦~", "暂未结算" },
        { "negative", -3, "加油推广哦~", "暂未结算" },
    };
    for (const auto& c : figures) {
        SCOPED_TRACE(c.name);
        nlohmann::json data = nlohmann::json::object();
        // The "missing" case keeps data as an empty object, so absent keys are checked apart from
        // an explicit null.
        if (std::string(c.name) != "missing") {
            data["yesterdayFee"] = c.value;
            data["currentMonthConfirmedFee"] = c.value;
        }
        overview->handleCommissionReply(nlohmann::json { { "code", 0 }, { "data", data } });
        settle();
        EXPECT_EQ(textOf(overviewCell(overview, 0)->numberLab()), c.yesterday);
        EXPECT_EQ(textOf(overviewCell(overview, 2)->numberLab()), c.settled);
    }

    // An empty string still counts as a bound card with empty text, and the number 6221 prints as
    // "6221"; an object or null means not bound.
    const struct {
        const char* name;
        nlohmann::json bankAccount;
        std::optional<std::string> card; // nothing: "您还未绑定银行卡"
    } cards[] = {
        { "empty text", "", "" },
        { "number", 6221, "6221" },
        { "object", { { "no", 1 } }, std::nullopt },
        { "null", nlohmann::json::value_t::null, std::nullopt },
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.name);
        overview->handleCommissionReply(
            nlohmann::json { { "code", 0 }, { "data", { { "bankAccount", c.bankAccount } } } });
        // The two labels must always be in opposite states, decided by whether a card is expected.
        EXPECT_EQ(overview->notBindLab()->isHidden(), c.card.has_value());
        EXPECT_EQ(overview->bindLab()->isHidden(), !c.card.has_value());
        if (c.card) {
            EXPECT_EQ(textOf(overview->cardNumLab()), *c.card);
        }
    }

    // No reply at all, or a body that is no JSON object, is no answer: nothing changes.
    overview->handleCommissionReply(nlohmann::json { { "code", 0 }, { "data", { { "bankAccount", "卡" } } } });
    // Three non-answers: no reply at all, an array, and a bare string.
    for (const auto& nothing : { std::optional<nlohmann::json>(),
             std::optional<nlohmann::json>(nlohmann::json::array()), std::optional<nlohmann::json>("text") }) {
        overview->handleCommissionReply(nothing);
        EXPECT_TRUE(overview->notBindLab()->isHidden());
        EXPECT_EQ(textOf(overview->cardNumLab()), "卡");
    }
    // A refusal changes nothing either.
    overview->handleCommissionReply(nlohmann::json { { "code", "3001" }, { "data", nlohmann::json::object() } });
    EXPECT_TRUE(overview->notBindLab()->isHidden());
}

// Reloads while the figures count up hand the labels to other rows; each label must end on its
// own row's figure, and no count may go on afterwards.
TEST_F(CommissionScreensTest, ReusedFigureLabelsEndOnTheirOwnRowsFigure)
{
    signInAs("demo_promoter", kDemoStation);
    const auto overview = openOverview();
    const nlohmann::json reply = { { "code", 0 },
        { "data",
            { { "yesterdayFee", 980.5 }, { "currentMonthFee", 3.25 }, { "currentMonthConfirmedFee", "12000" } } } };
    const auto table = overview->tableView();
    // Each of five rounds restarts the counts with a reply, lets them run 0.02 s, then scrolls 300
    // down and back so cells pass through reuse mid-count.
    for (int i = 0; i < 5; ++i) {
        overview->handleCommissionReply(reply);
        driver->advance(0.02);
        // A scroll that sends the rows through the reuse queue.
        table->setContentOffset({ 0, 300 });
        table->layoutIfNeeded();
        table->setContentOffset({ 0, 0 });
        table->layoutIfNeeded();
        driver->advance(0.01);
    }
    // Long enough for every count from 1 to its figure, a tenth of the distance per step.
    driver->advance(5);
    // The string "12000" in the reply still ends formatted as "12000.00".
    const char* expected[] = { "980.50", "3.25", "12000.00" };
    for (long row = 0; row < 3; ++row) {
        const auto cell = overviewCell(overview, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(textOf(cell->numberLab()), expected[row]) << row;
        EXPECT_FALSE(UILabelNumberAnimation::isCountingNumber(*cell->numberLab()));
    }
    // A further second with the texts unchanged shows no leftover count still writes to a label.
    driver->advance(1);
    for (long row = 0; row < 3; ++row)
        EXPECT_EQ(textOf(overviewCell(overview, row)->numberLab()), expected[row]) << row;
}

TEST_F(CommissionScreensTest, AGoneOverviewHearsNothingOfItsRequest)
{
    signInAs("demo_promoter", kDemoStation);
    const std::size_t callsBefore = answered("/pzt/getFee");
    // Holds the next getFee call once; the returned id is what releases it.
    const int64_t held = holdRequests({ { "path", "/pzt/getFee" }, { "times", 1 } });
    auto overview = CommissionTableView::create();
    homeNav()->pushViewController(overview, false);
    settle();
    // Only a weak reference is kept, so after the pop and reset the screen can be seen to be
    // destroyed while its request is still held.
    std::weak_ptr<CommissionTableView> weak = overview;
    homeNav()->popViewControllerAnimated(false);
    overview.reset();
    settle();
    EXPECT_TRUE(weak.expired());
    // Waits until the held call has been answered, one more than before the screen opened.
    ASSERT_TRUE(releaseAndAwaitAnswers({ held }, "/pzt/getFee", callsBefore + 1));
    // The run loop must go idle with the main queue empty, so any work the reply queued has run
    // after the screen was gone.
    ASSERT_TRUE(runUntil([] {
        return platform::NSOperationQueue::mainQueue()->operationCount() == 0 && platform::RunLoop::main().isIdle();
    }));
    EXPECT_TRUE(weak.expired());
}
