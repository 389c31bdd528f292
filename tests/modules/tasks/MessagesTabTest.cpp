// The messages tab on the simulated phone against fieldlark-backend, driven by taps after the
// demo promoter's login through the login screen: the two lists and their badges, read marks, a
// notice that arrives by the next poll, the message detail and its links, another account, empty
// replies, and read-marking passes racing reloads and a released list. The main run loop and the
// back-end's clock are fixed and moved together.

#include <gtest/gtest.h>

#include <algorithm>

#include "Common/models/MsgModel.h"
#include "Common/stores/MessageManager.h"
#include "Common/widgets/BadgeView.h"
#include "Common/widgets/QHNavTabBar.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "modules/tasks/MsgCell.h"
#include "modules/tasks/MsgListTableVC.h"
#include "modules/tasks/MsgVC.h"
#include "modules/tasks/SystemMsgDetailVC.h"
#include "platform/libs/KILabel.h"
#include "platform/libs/UIScrollViewMJRefresh.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/app/LoginScreenSupport.h"
#include "tests/support/LabelPoints.h"

namespace fieldlark::test {
namespace {

constexpr char kMessagesNoticePath[] = "/pzt/getNoticeList";
constexpr double kMessagesPollInterval = 1800;

// A list's badge as the person sees it: its number, or nothing while hidden or never set.
using ShownBadge = std::optional<std::string>;

class MessagesTabTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The back-end's clock stands still at its seeding time and the phone's wall clock shows
        // the same moment; both move only together (advanceBoth).
        const int64_t nowMs = control("GET", "/control/clock").value("nowMs", int64_t { 0 });
        ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", nowMs }, { "frozen", true } }).value("ok", false));
        platform::RunLoop::main().setWallClockForTesting(static_cast<double>(nowMs) / 1000);
    }

    void advanceBoth(double seconds)
    {
        ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", static_cast<int64_t>(seconds * 1000) } })
                        .value("ok", false));
        platform::RunLoop::main().advance(seconds);
    }

    uint64_t lastSeq() const
    {
        const auto all = server_->requestLog().since(0);
        return all.empty() ? 0 : all.back().seq;
    }

    // Waits until `count` notice polls since `since` have been answered and their replies handled.
    bool awaitPolls(uint64_t since, size_t count)
    {
        // The back-end logs a request before its reply reaches the phone: the store's own count
        // of requests still to be handled says when the replies are in.
        return runUntil([&] {
            return server_->requestLog().since(since, kMessagesNoticePath).size() >= count
                && store()->pollRequestsInFlight() == 0
                && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
        });
    }

    void logInAndAwaitPolls(const std::string& account)
    {
        const uint64_t mark = lastSeq();
        logInAs(account, "fieldlark123");
        ASSERT_TRUE(awaitPolls(mark, 2));
    }

    // Whether every read-marking pass of the lists has shown its recount: a pass writes on a
    // worker and only then recounts on the main queue, so an idle main queue alone does not
    // say it has ended.
    bool readPassesEnded() const
    {
        const auto navigation = app->rootVC()->messageNav();
        const auto shown = navigation && !navigation->viewControllers().empty()
            ? std::dynamic_pointer_cast<MsgVC>(navigation->viewControllers().front())
            : nullptr;
        if (!shown)
            return true;
        return std::all_of(shown->vcs().begin(), shown->vcs().end(),
            [](const auto& list) { return !list || list->pendingReadPasses() == 0; });
    }

    // Lets queued work, read-marking passes and animations finish.
    void settleScreens()
    {
        // A tap's pass may start at the end of an animation the first settling runs.
        driver->settle(5);
        EXPECT_TRUE(runUntil(
            [&] { return readPassesEnded() && platform::NSOperationQueue::mainQueue()->operationCount() == 0; }));
        driver->settle(5);
    }

    void openMessagesTab()
    {
        ASSERT_TRUE(driver->tap(tabButton("消息"))) << driver->lastError();
        settleScreens();
        ASSERT_EQ(app->rootVC()->selectedIndex(), 2u);
    }

    void switchToList(const std::string& title)
    {
        // The bar draws its titles itself: tap the half that holds the title.
        const auto bar = listTitleBar();
        const double half = title == "企业公告" ? 0.25 : 0.75;
        const auto point
            = bar->convertPointToView({ bar->bounds().size.width * half, bar->bounds().size.height / 2 }, nullptr);
        ASSERT_TRUE(driver->tapAt(point)) << driver->lastError();
        settleScreens();
    }

    std::shared_ptr<MsgVC> messages() const
    {
        return std::dynamic_pointer_cast<MsgVC>(app->rootVC()->messageNav()->viewControllers().front());
    }
    std::shared_ptr<QHNavTabBar> listTitleBar() const { return messages()->navTabBar()->tabBar(); }
    std::shared_ptr<MsgListTableVC> list(int index) const { return messages()->vcs().at(index); }

    std::optional<std::string> tabBadge() const { return app->rootVC()->messageNav()->tabBarItem()->badgeValue(); }
    ShownBadge listBadge(int index) const
    {
        const auto badge
            = std::dynamic_pointer_cast<BadgeView>(listTitleBar()->viewWithTag(QHNavTabBar::badgeTagBase + index));
        if (!badge || badge->isHidden())
            return std::nullopt;
        return badge->numberLab()->text();
    }

    std::vector<std::string> titlesOf(int index) const
    {
        std::vector<std::string> titles;
        for (const auto& row : list(index)->dataArray())
            titles.push_back(row->noticeTitle().value_or("(none)"));
        return titles;
    }

    std::shared_ptr<MsgCell> cellShowing(const std::string& title) const
    {
        for (const auto& view : driver->findViewsByText(title)) {
            for (auto up = view; up; up = up->superview()) {
                if (auto cell = std::dynamic_pointer_cast<MsgCell>(up))
                    return cell;
            }
        }
        return nullptr;
    }

    std::vector<std::pair<std::string, std::string>> pageViews() const
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        std::vector<std::pair<std::string, std::string>> views;
        fieldlark::test::qhmaDrain();
        for (const auto& row : fieldlark::test::qhmaStoredRows()) {
            const auto current = fieldlark::test::qhmaText(row.data, "ctp");
            if (fieldlark::test::qhmaText(row.data, "typ") != "pv" || current.rfind("xiaoxi", 0) != 0)
                continue;
            views.emplace_back(current, fieldlark::test::qhmaText(row.data, "ref"));
        }
        return views;
    }

    std::shared_ptr<MessageManager> store() const
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        return MessageManager::sharedMessageManager();
    }

    // A notice visible from the back-end's now. The back-end's clock first moves on by a second,
    // so the notice is newer than the query time of the last poll, which a standing clock would
    // otherwise equal.
    void addNotice(const nlohmann::json& notice)
    {
        ASSERT_TRUE(control("POST", "/control/clock", { { "advanceMs", 1000 } }).value("ok", false));
        const auto reply = control("POST", "/control/notices", notice);
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    std::shared_ptr<SystemMsgDetailVC> shownDetail() const
    {
        return std::dynamic_pointer_cast<SystemMsgDetailVC>(app->rootVC()->messageNav()->topViewController());
    }

    void openDetail(const std::string& title)
    {
        ASSERT_TRUE(driver->tapText(title)) << driver->describeScreen().dump();
        settleScreens();
        ASSERT_TRUE(shownDetail());
    }

    void goBack()
    {
        app->rootVC()->messageNav()->popViewControllerAnimated(true);
        settleScreens();
    }

    // Pulls the shown list down past its header and lets go.
    void pullDown(int index)
    {
        ASSERT_TRUE(driver->swipe(list(index)->tableView(), 0, 200)) << driver->lastError();
        settleScreens();
    }
};

// The seeded demo data: five company notices (one pinned), three system messages (the broadcast of
// kind 2 that came with the notices among them); withdrawn kinds and notices past 30 days absent.
const std::vector<std::string> kDemoCompanyNotices = { "关于调整乡村推广员佣金结算时间的通知", "年货节来了！满199减100",
    "栖槐乡村行走进河北涞水", "合作点装修补贴申请开始", "农资节化肥直降" };
const std::vector<std::string> kDemoSystemMessages = { "您的结算单已生成", "系统升级公告（广播）", "账号安全提醒" };

TEST_F(MessagesTabTest, OpeningTheTabListsBothKindsAndTheBadgesFallAsTheListsAreRead)
{
    logInAndAwaitPolls("demo_promoter");
    EXPECT_EQ(tabBadge(), "8");
    openMessagesTab();

    EXPECT_EQ(titlesOf(0), kDemoCompanyNotices) << "pinned first, then newest first";
    EXPECT_EQ(titlesOf(1), kDemoSystemMessages);
    EXPECT_TRUE(driver->findViewByText(kDemoCompanyNotices[0]));
    EXPECT_EQ(tabBadge(), "3") << "company notices are read as their list loads";
    EXPECT_EQ(listBadge(0), std::nullopt);
    EXPECT_EQ(listBadge(1), "3");
    EXPECT_TRUE(messages()->navIV()->image());
    EXPECT_FALSE(messages()->navIV()->isHidden());
    const std::vector<std::pair<std::string, std::string>> appeared = { { "xiaoxi1", "home" }, { "xiaoxi2", "home" } };
    EXPECT_EQ(pageViews(), appeared);

    // The rows: title, text of two lines at most, a time text and the kind's placeholder until the
    // picture comes; hairlines from x 15 but under the last row.
    const auto first = cellShowing(kDemoCompanyNotices[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contentLab()->numberOfLines(), 2);
    EXPECT_FALSE(first->contentLab()->text().empty());
    EXPECT_TRUE(first->timeLab()->text() == "昨天" || first->timeLab()->text().size() == 5
        || first->timeLab()->text().size() == 8)
        << first->timeLab()->text();
    EXPECT_EQ(first->line()->frame().origin.x, 15);
    const auto last = cellShowing(kDemoCompanyNotices.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->line()->frame().origin.x, 0);
    EXPECT_EQ(last->line()->frame().size.width, first->frame().size.width);
    const auto noPicture = cellShowing("合作点装修补贴申请开始");
    ASSERT_TRUE(noPicture);
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        EXPECT_EQ(noPicture->iconIV()->image(), platform::UIImage::imageNamed("notice_icon"))
            << "no address keeps the placeholder";
    }

    switchToList("系统消息");
    EXPECT_EQ(tabBadge(), std::nullopt);
    EXPECT_EQ(listBadge(0), std::nullopt);
    EXPECT_EQ(listBadge(1), std::nullopt);
    EXPECT_EQ(store()->getUnreadMessageNumber(), 0);

    // Every appearance sends both lists' page views again.
    app->rootVC()->setSelectedIndex(0);
    openMessagesTab();
    const std::vector<std::pair<std::string, std::string>> twice
        = { { "xiaoxi1", "home" }, { "xiaoxi2", "home" }, { "xiaoxi1", "home" }, { "xiaoxi2", "home" } };
    EXPECT_EQ(pageViews(), twice);
}

TEST_F(MessagesTabTest, ANoticeOfTheNextPollShowsOnTheBadgesAndItsRowAfterAPullDown)
{
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    switchToList("系统消息");
    ASSERT_EQ(tabBadge(), std::nullopt);

    addNotice({ { "title", "新系统消息" }, { "txtContent", "请查看" }, { "noticeType", 2 }, { "channel", 2 } });
    uint64_t mark = lastSeq();
    advanceBoth(kMessagesPollInterval - 1);
    EXPECT_TRUE(server_->requestLog().since(mark, kMessagesNoticePath).empty()) << "nothing before 1,800 s";
    advanceBoth(1);
    ASSERT_TRUE(awaitPolls(mark, 2));
    settleScreens();
    EXPECT_EQ(tabBadge(), "1");
    EXPECT_EQ(listBadge(1), "1");
    EXPECT_EQ(listBadge(0), std::nullopt);
    EXPECT_FALSE(driver->findViewByText("新系统消息")) << "the row waits for the next load";

    pullDown(1);
    EXPECT_TRUE(driver->findViewByText("新系统消息"));
    EXPECT_EQ(titlesOf(1).front(), "您的结算单已生成") << "the pinned message stays first";
    EXPECT_EQ(tabBadge(), "1") << "a load of the system messages marks nothing";

    switchToList("企业公告");
    switchToList("系统消息");
    EXPECT_EQ(tabBadge(), std::nullopt);
    EXPECT_EQ(listBadge(1), std::nullopt);

    // With a detail pushed, a poll sets only the tab badge.
    openDetail("新系统消息");
    addNotice({ { "title", "又一条消息" }, { "txtContent", "x" }, { "noticeType", 2 }, { "channel", 2 } });
    mark = lastSeq();
    advanceBoth(kMessagesPollInterval);
    ASSERT_TRUE(awaitPolls(mark, 2));
    settleScreens();
    EXPECT_EQ(tabBadge(), "1");
    EXPECT_EQ(listBadge(1), std::nullopt) << "the lists were not recounted";
    EXPECT_EQ(store()->getSystemUnreadMessageNumber(), 1);
}

TEST_F(MessagesTabTest, ATappedRowOpensItsDetailWithoutMarkingItRead)
{
    const std::string longText = [] {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "第" + std::to_string(i) + "段：合作点本月的送货与佣金安排说明。";
        return text;
    }();
    addNotice({ { "title", "很长的系统消息" }, { "txtContent", longText }, { "noticeType", 2 }, { "channel", 2 } });
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    const int unreadBefore = store()->getUnreadMessageNumber();
    ASSERT_EQ(unreadBefore, 4);
    const auto pageViewsBefore = pageViews().size();

    switchToList("系统消息");
    ASSERT_EQ(store()->getUnreadMessageNumber(), 0);
    // A fresh unread message, then its detail: opening marks nothing.
    addNotice({ { "title", "未读的消息" }, { "txtContent", "正文 https://example.com/a" }, { "noticeType", 2 },
        { "channel", 2 } });
    const uint64_t mark = lastSeq();
    advanceBoth(kMessagesPollInterval);
    ASSERT_TRUE(awaitPolls(mark, 2));
    pullDown(1);
    const auto stored = list(1)->dataArray();
    const auto unread = std::find_if(stored.begin(), stored.end(),
        [](const auto& row) { return row->noticeTitle() == "未读的消息"; });
    ASSERT_NE(unread, stored.end());

    openDetail("未读的消息");
    const auto detail = shownDetail();
    EXPECT_EQ(detail->title(), "消息详情");
    EXPECT_TRUE(driver->findViewByText("消息详情"));
    EXPECT_FALSE(app->rootVC()->tabBar()->isHidden()) << "the tab bar stays";
    EXPECT_TRUE(messages()->navIV()->isHidden()) << "the title image hides under the detail";
    const auto time = driver->findViewByText((*unread)->publishTime().value_or("?"));
    ASSERT_TRUE(time) << "the publish time as stored";
    EXPECT_EQ(std::static_pointer_cast<platform::UILabel>(time)->textColor(), platform::UIColor::rgb255(232, 76, 61));
    EXPECT_EQ(detail->contentLab()->text(), "正文 https://example.com/a");
    EXPECT_EQ(store()->getSystemUnreadMessageNumber(), 1) << "opening a message marks nothing";
    auto views = pageViews();
    ASSERT_GT(views.size(), pageViewsBefore);
    EXPECT_EQ(views.back(), std::make_pair(std::string("xiaoxi3"), std::string("xiaoxi2")));
    goBack();
    EXPECT_FALSE(messages()->navIV()->isHidden()) << "the title image returns with the lists";

    // A long text scrolls; the page ends 10 pt below the text.
    openDetail("很长的系统消息");
    const auto longDetail = shownDetail();
    const auto scroll = longDetail->backgroundSV();
    const auto textBottom = longDetail->contentLab()->convertRectToView(longDetail->contentLab()->bounds(), scroll);
    EXPECT_EQ(scroll->contentSize().height, platform::CGRectGetMaxY(textBottom) + 10);
    EXPECT_GT(scroll->contentSize().height, scroll->frame().size.height) << "the page scrolls";
    EXPECT_EQ(longDetail->contentLab()->text(), longText) << "the whole text";
    goBack();

    // From the company notices the previous page is "xiaoxi1".
    switchToList("企业公告");
    openDetail(kDemoCompanyNotices[1]);
    EXPECT_EQ(pageViews().back(), std::make_pair(std::string("xiaoxi3"), std::string("xiaoxi1")));
}

TEST_F(MessagesTabTest, OnlyWebAddressesOfTheDetailOpenAndTheOthersSayTheyCannot)
{
    addNotice({ { "title", "链接测试" },
        { "txtContent",
            "安全\nhttps://pages.example.com/a\n普通\nhttp://pages.example.com/b\n文件\nftp://files.example.com/c\n"
            "官网\nwww.example.com\n联系 @helper\n话题 #秋收" },
        { "noticeType", 2 }, { "channel", 2 } });
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    switchToList("系统消息");
    openDetail("链接测试");
    const auto label = shownDetail()->contentLab();

    const struct {
        const char* name;
        const char* fragment;
        std::optional<std::string> opened;
        bool alert;
    } cases[] = {
        { "https", "https://pages.example.com/a", "https://pages.example.com/a", false },
        { "http", "http://pages.example.com/b", "http://pages.example.com/b", false },
        { "another scheme", "ftp://files.example.com/c", std::nullopt, true },
        { "no scheme", "www.example.com", std::nullopt, true },
        { "a user handle", "@helper", std::nullopt, false },
        { "a hashtag", "#秋收", std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = phone->systemURLRequests().size();
        ASSERT_TRUE(driver->tapAt(pointOfLabelFragment(*label, c.fragment, 1))) << driver->lastError();
        settleScreens();
        const auto requests = phone->systemURLRequests();
        if (c.opened) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().handler, platform::SystemHandler::Browser);
            EXPECT_EQ(requests.back().URL, *c.opened);
        } else {
            EXPECT_EQ(requests.size(), before) << "nothing opened";
        }
        const auto alert = platform::UIAlertView::visibleAlert();
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->title().value_or("?"), "");
            EXPECT_EQ(alert->message(), "无法打开此链接");
            ASSERT_EQ(alert->numberOfButtons(), 1);
            ASSERT_TRUE(driver->chooseAlertButton("取消")) << driver->lastError();
            settleScreens();
        }
        EXPECT_EQ(shownDetail()->contentLab(), label) << "the screen stays";
    }
}

TEST_F(MessagesTabTest, AnotherAccountSeesOnlyItsOwnRowsAndCounts)
{
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    logOut();
    logInAndAwaitPolls("li_chunhua");
    EXPECT_EQ(tabBadge(), "5");
    openMessagesTab();
    EXPECT_EQ(titlesOf(0), std::vector<std::string>(kDemoCompanyNotices.begin(), kDemoCompanyNotices.begin() + 4));
    EXPECT_EQ(titlesOf(1), std::vector<std::string> { "银行卡绑定提醒" });
    EXPECT_FALSE(driver->findViewByText("您的结算单已生成"));
    EXPECT_EQ(tabBadge(), "1");
    EXPECT_EQ(listBadge(1), "1");
}

// A marking pass over rows read for one promoter that ends after another has logged in writes
// nothing: the rows are written by message id, and would otherwise move to the new account.
TEST_F(MessagesTabTest, APassOverAnEarlierAccountsRowsLeavesTheNextAccountsRowsAlone)
{
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    const auto held = list(0);
    const auto hisTitles = titlesOf(0);
    ASSERT_NE(std::find(hisTitles.begin(), hisTitles.end(), "农资节化肥直降"), hisTitles.end());
    // The rows a pass took while he was logged in.
    const auto hisRows = held->dataArray();
    logOut();
    logInAndAwaitPolls("li_chunhua");
    const int herUnread = store()->getUnreadMessageNumber();
    ASSERT_EQ(herUnread, 5);

    // His pass ends only now; it ends in a recount, which replaces the list badges set here.
    messages()->navTabBar()->setBadgeViewNumArray({ "9", "9" });
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        held->updateUnreadMessageState(hisRows);
    }
    ASSERT_TRUE(runUntil([&] { return listBadge(1) != "9"; })) << "the pass ended";
    EXPECT_EQ(store()->getUnreadMessageNumber(), herUnread) << "none of her rows marked read by his pass";
    for (const auto& row : store()->getAllMessageModelWithType(1))
        EXPECT_NE(row->noticeTitle(), "农资节化肥直降") << "his own notice stays his";
}

TEST_F(MessagesTabTest, WithNoNoticesBothListsHideAndNoBadgeChangesButThePageViewsAreSent)
{
    const auto reply = control("POST", "/control/faults",
        { { "path", kMessagesNoticePath }, { "times", -1 },
            { "body", R"({"code": 0, "msg": "", "data": {"queryTime": 1, "notices": []}})" } });
    ASSERT_TRUE(reply.contains("id")) << reply.dump();
    logInAndAwaitPolls("demo_promoter");
    EXPECT_EQ(tabBadge(), std::nullopt);
    openMessagesTab();
    EXPECT_TRUE(list(0)->tableView()->isHidden());
    EXPECT_TRUE(list(1)->tableView()->isHidden());
    EXPECT_EQ(tabBadge(), std::nullopt);
    EXPECT_EQ(listBadge(0), std::nullopt);
    EXPECT_EQ(listBadge(1), std::nullopt);
    const std::vector<std::pair<std::string, std::string>> appeared = { { "xiaoxi1", "home" }, { "xiaoxi2", "home" } };
    EXPECT_EQ(pageViews(), appeared);
}

// Reloads read the store while marking passes write it from a global queue; the shown models are
// never written off the main thread, and a list released before its pass ends is left alone.
TEST_F(MessagesTabTest, MarkingPassesRaceReloadsAndAReleasedListIsNeverRefreshed)
{
    logInAndAwaitPolls("demo_promoter");
    openMessagesTab();
    platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
    ASSERT_EQ(store()->getSystemUnreadMessageNumber(), 3);
    ASSERT_EQ(tabBadge(), "3");

    // A system-message list of its own, released with its passes still running.
    std::weak_ptr<MsgListTableVC> released;
    {
        auto extra = MsgListTableVC::initWithType(2);
        extra->view();
        for (int round = 0; round < 20; ++round) {
            extra->loadRequestMesage();
            extra->refreshUnreadMessageState();
        }
        released = extra;
    }
    EXPECT_TRUE(released.expired());
    ASSERT_TRUE(runUntil([&] { return store()->getUnreadMessageNumber() == 0; })) << "every row ends read";
    settleScreens();
    EXPECT_EQ(tabBadge(), "3") << "the released list's passes refreshed nothing";
    EXPECT_EQ(listBadge(1), "3");

    // Reloads of the shown list while its passes run; the table reads the shown models meanwhile.
    const auto shown = list(0);
    for (int round = 0; round < 40; ++round) {
        shown->loadRequestMesage();
        shown->updateUnreadMessageState(shown->dataArray());
        for (const auto& cell : shown->tableView()->visibleCells())
            EXPECT_FALSE(std::static_pointer_cast<MsgCell>(cell)->titleLab()->text().empty());
        platform::RunLoop::main().runPending();
    }
    ASSERT_TRUE(runUntil([&] { return !tabBadge() && !listBadge(1); })) << "the last recount shows no unread row";
    // The last passes may still be writing rows the recount already saw as read.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    for (const long type : { 1L, 2L }) {
        for (const auto& row : store()->getAllMessageModelWithType(type))
            EXPECT_FALSE(row->unreadMessage()) << row->messageID();
    }
}

} // namespace
} // namespace fieldlark::test
