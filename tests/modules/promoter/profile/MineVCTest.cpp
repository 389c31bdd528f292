/*
 * Checks the promoter profile screen against a local service through ProfileTest. One test reads
 * the header and the two-section menu, and another walks each pushing row and back. The rest cover
 * the person-info request made on every return, the update check with its progress view, notices
 * and alerts, and logout. Cases run in loops that share one signed-in app, so the update-check
 * loop clears its alerts and scripted replies after each case.
 */
#include "modules/promoter/profile/MineVC.h"

#include <gtest/gtest.h>

#include "Common/update/CheckUpdateClient.h"
#include "modules/promoter/profile/AboutVC.h"
#include "modules/promoter/profile/BusinessVC.h"
#include "modules/promoter/profile/ContractTableVC.h"
#include "modules/promoter/profile/FeedBackVC.h"
#include "modules/promoter/profile/MineCell.h"
#include "modules/promoter/profile/MyInfoTableVC.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITabBar.h"
#include "tests/modules/promoter/ProfileSupport.h"

using fieldlark::test::ProfileTest;

TEST_F(ProfileTest, TheHeaderShowsThePromoterAndTheMenuItsSevenRows)
{
    const auto mine = profile();
    EXPECT_TRUE(profileNav()->isNavigationBarHidden());
    EXPECT_EQ(mine->userNameLab()->text(), "王建国");
    EXPECT_EQ(mine->cooperationNameLab()->text(), "河北省保定市涞水县石亭镇栖槐合作点（HB1306230017）");
    EXPECT_TRUE(driver->findViewByText("王建国"));

    const auto table = mine->tableView();
    // Four rows in the first section and three in the second, each 44 points tall.
    ASSERT_EQ(table->numberOfSections(), 2);
    const std::vector<std::vector<std::string>> titles = {
        { "我的信息", "推广链接", "我的合同", "业务介绍" },
        { "意见反馈", "检查更新", "扫码下载禾岭通" },
    };
    for (long section = 0; section < 2; ++section) {
        ASSERT_EQ(table->numberOfRowsInSection(section), static_cast<long>(titles[section].size()));
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            SCOPED_TRACE(titles[section][row]);
            // Scrolling the row into view and laying out makes sure its cell exists before
            // cellForRowAtIndexPath is asked for it.
            table->scrollToRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section),
                platform::UITableViewScrollPositionNone, false);
            table->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<MineCell>(
                table->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section)));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->titleLabel()->text(), titles[section][row]);
            EXPECT_EQ(table->rectForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section)).size.height,
                44);
            // Full-width lines frame each section; the lines between rows start under the icons.
            EXPECT_EQ(cell->topLine()->frame().origin.x, row == 0 ? 0 : 15);
            const bool last = row == table->numberOfRowsInSection(section) - 1;
            // Only the last row of a section shows its end line, which closes the section.
            EXPECT_EQ(cell->endLine()->isHidden(), !last);
        }
    }
}

TEST_F(ProfileTest, EachRowPushesItsScreenWithoutTheTabBarAndTheProfileAsksAgainOnReturn)
{
    struct Case {
        const char* row;
        std::function<bool(const std::shared_ptr<platform::UIViewController>&)> isScreen;
        const char* title;
    };
    // The lambda takes a typed null pointer only to fix the template type. It returns a check that
    // the screen casts to that type.
    const auto is = []<class Screen>(Screen*) {
        return [](const std::shared_ptr<platform::UIViewController>& screen) {
            return std::dynamic_pointer_cast<Screen>(screen) != nullptr;
        };
    };
    // The update row is left out because it runs a check instead of pushing a screen. A null title
    // means the pushed screen's title is not checked.
    const Case cases[] = {
        { "我的信息", is(static_cast<MyInfoTableVC*>(nullptr)), "我的信息" },
        { "推广链接", is(static_cast<LinkTableVC*>(nullptr)), nullptr },
        { "我的合同", is(static_cast<ContractTableVC*>(nullptr)), "我的合同" },
        { "业务介绍", is(static_cast<BusinessVC*>(nullptr)), "业务介绍" },
        { "意见反馈", is(static_cast<FeedBackVC*>(nullptr)), "意见反馈" },
        { "扫码下载禾岭通", is(static_cast<AboutVC*>(nullptr)), "关于" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto before = requests("/pzt/getPersonInfo");
        tapRow(c.row);
        const auto screen = profileNav()->topViewController();
        ASSERT_TRUE(c.isScreen(screen));
        // Each pushed screen hides the bottom bar, so the tab bar stays hidden while it shows. The
        // navigation bar is hidden again only back on the profile.
        EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
        EXPECT_FALSE(profileNav()->isNavigationBarHidden());
        EXPECT_TRUE(app->rootVC()->tabBar()->isHidden());
        if (c.title) {
            EXPECT_EQ(screen->title(), c.title);
        }
        goBack();
        EXPECT_TRUE(profileNav()->isNavigationBarHidden());
        // Every appearance of the profile asks for the person info again.
        EXPECT_TRUE(runUntil([&] { return requests("/pzt/getPersonInfo") > before; }));
    }
}

TEST_F(ProfileTest, AFailedPersonInfoKeepsTheHeader)
{
    // One 500 reply with an HTML body answers the next person-info request. The header must keep
    // the names it already shows.
    addFault({ { "path", "/pzt/getPersonInfo" }, { "status", 500 }, { "body", "<html>down</html>" }, { "times", 1 } });
    const auto before = requests("/pzt/getPersonInfo");
    tapRow("业务介绍");
    goBack();
    ASSERT_TRUE(runUntil([&] { return requests("/pzt/getPersonInfo") > before; }));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(profile()->userNameLab()->text(), "王建国");
    EXPECT_EQ(profile()->cooperationNameLab()->text(), "河北省保定市涞水县石亭镇栖槐合作点（HB1306230017）");
}

TEST_F(ProfileTest, TheUpdateCheckEndsInItsNoticeOrAlertWithTheProgressViewGone)
{
    struct Case {
        const char* name;
        nlohmann::json answer;
        nlohmann::json fault;
        std::optional<std::string> notice;
        std::optional<std::string> alertTitle;
        std::vector<std::string> buttons;
    };
    // updateStatus 2 means up to date; 3 means an optional update with ignore and update buttons;
    // 1 means a forced update with only an update button. A code of 500, an HTML body or a dropped
    // connection each end in the failure notice.
    const Case cases[] = {
        { "latest", { { "updateStatus", 2 } }, nullptr, "当前已是最新版本,不需要更新", std::nullopt, {} },
        { "optional", { { "updateStatus", 3 }, { "versionDesc", "修复若干问题" } }, nullptr, std::nullopt,
            "版本升级:", { "忽略", "更新" } },
        { "forced", { { "updateStatus", 1 }, { "versionDesc", "必须更新" } }, nullptr, std::nullopt,
            "业务升级，您需更新后继续使用", { "更新" } },
        { "refused", { { "updateStatus", 2 }, { "code", 500 } }, nullptr, "升级检测失败", std::nullopt, {} },
        { "html", { { "updateStatus", 2 } },
            { { "path", "/download/updateClient" }, { "body", "<html>x</html>" }, { "times", 1 } }, "升级检测失败",
            std::nullopt, {} },
        { "dropped", { { "updateStatus", 2 } },
            { { "path", "/download/updateClient" }, { "drop", true }, { "times", 1 } }, "升级检测失败", std::nullopt,
            {} },
    };
    std::shared_ptr<CheckUpdateClient> client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UIAlertView::resetForTesting();
        setUpdateAnswer(c.answer);
        if (!c.fault.is_null())
            addFault(c.fault);
        const auto before = requests("/download/updateClient");
        ASSERT_TRUE(driver->tapText("检查更新")) << driver->lastError();
        // The progress view covers the screen while the check runs.
        ASSERT_TRUE(runUntil([&] { return profile()->mbHud()->isShowing(); }));
        if (c.notice) {
            ASSERT_TRUE(shows(*c.notice));
            // The progress view has faded out while the notice still shows.
            driver->advance(fieldlark::test::kHudFade);
            EXPECT_FALSE(profile()->mbHud()->isShowing());
            EXPECT_TRUE(driver->findViewByText(*c.notice));
        } else {
            ASSERT_TRUE(runUntil([] { return platform::UIAlertView::visibleAlert() != nullptr; }));
            driver->advance(fieldlark::test::kHudFade);
            EXPECT_FALSE(profile()->mbHud()->isShowing());
            const auto alert = platform::UIAlertView::visibleAlert();
            EXPECT_EQ(alert->title(), c.alertTitle);
            std::vector<std::string> buttons;
            for (long index = 0; index < alert->numberOfButtons(); ++index)
                buttons.push_back(alert->buttonTitleAtIndex(index).value_or(""));
            EXPECT_EQ(buttons, c.buttons);
            // Clears the alert so the next case's wait does not see this one.
            platform::UIAlertView::resetForTesting();
        }
        // Each tap makes exactly one update request, whatever the outcome.
        EXPECT_EQ(requests("/download/updateClient"), before + 1);
        // One client serves every check.
        if (!client)
            client = profile()->updateClient();
        EXPECT_EQ(profile()->updateClient(), client);
        ASSERT_TRUE(driver->settle());
        // Removes any scripted reply left unused, so it cannot reach the next case.
        control("DELETE", "/control/faults");
    }
}

TEST_F(ProfileTest, ASecondTapWhileTheCheckRunsSendsNothing)
{
    setUpdateAnswer({ { "updateStatus", 2 } });
    // The held request stays unanswered until releaseHeld, which keeps the check running and the
    // progress view up.
    const int64_t held = addFault({ { "path", "/download/updateClient" }, { "hold", true }, { "times", 1 } });
    const auto before = requests("/download/updateClient");
    ASSERT_TRUE(driver->tapText("检查更新"));
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; }));
    ASSERT_TRUE(profile()->mbHud()->isShowing());
    // The tap lands on the progress view.
    driver->tapText("检查更新");
    releaseHeld(held);
    ASSERT_TRUE(shows("当前已是最新版本,不需要更新"));
    // Only the first tap reached the service.
    EXPECT_EQ(requests("/download/updateClient"), before + 1);
}

TEST_F(ProfileTest, LogoutAsksFirstAndCancellingStaysSignedIn)
{
    const auto button = profile()->logOutButton();
    // The button lies under the menu: a person scrolls down to it.
    ASSERT_TRUE(driver->swipe(profile()->tableView(), 0, -300));
    ASSERT_TRUE(driver->settle());
    const auto red = [](int r, int g, int b) { return platform::UIColor::rgb255(r, g, b); };
    // A touch-down darkens the button to 192,60,47, and the finished tap returns it to 232,76,61.
    // The sheet that follows has no title and offers cancel and logout.
    button->sendActionsForControlEvents(platform::UIControlEventTouchDown);
    EXPECT_EQ(button->backgroundColor(), red(192, 60, 47));
    ASSERT_TRUE(driver->tap(button));
    EXPECT_EQ(button->backgroundColor(), red(232, 76, 61));
    ASSERT_EQ(platform::UIActionSheet::visibleSheets().size(), 1u);
    const auto sheet = platform::UIActionSheet::visibleSheets().back();
    EXPECT_FALSE(sheet->title());
    EXPECT_EQ(sheet->actionSheetStyle(), platform::UIActionSheetStyleBlackTranslucent);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "退出登录");

    ASSERT_TRUE(driver->chooseActionSheetButton("取消"));
    ASSERT_TRUE(driver->settle());
    EXPECT_TRUE(showsTabs());

    const auto ticket = stored("tgt");
    ASSERT_TRUE(ticket);
    // The person info asked with the signed-in ticket, straight from the service.
    const auto personInfoCode = [&] {
        // Sends the stored ticket as both tgt and wsKey. The result is the reply's code as JSON
        // text, or "none" when there is no reply or no code.
        const httplib::Headers headers { { "pin", "demo_promoter" }, { "tgt", *ticket }, { "wsKey", *ticket } };
        const auto result = client(ports_.delivery)->Get("/pzt/getPersonInfo?qhAccount=demo_promoter", headers);
        const auto reply = result ? backend::testing::parseJson(result->body) : nlohmann::json();
        return reply.is_object() && reply.contains("code") ? reply["code"].dump() : std::string("none");
    };
    // While signed in, the service answers with code 0.
    ASSERT_EQ(personInfoCode(), "0");
    ASSERT_TRUE(driver->tap(button));
    const auto attempts = commandAttempts().size();
    ASSERT_TRUE(driver->chooseActionSheetButton("退出登录"));
    ASSERT_TRUE(driver->settle());
    EXPECT_TRUE(showsLogin());
    EXPECT_TRUE(driver->findViewByText("登录"));
    // The account service hears the logout, which withdraws the ticket.
    EXPECT_TRUE(runUntil([&] { return commandAttempts().size() > attempts; }));
    // Waits for a code that is neither 0 nor "none", meaning the service still answers but no
    // longer accepts the old ticket.
    EXPECT_TRUE(runUntil([&] {
        const auto code = personInfoCode();
        return code != "0" && code != "none";
    }));

    // Waits the fixture's pause before signing in a second account, whose name must then replace
    // the header.
    driver->advance(fieldlark::test::kPause);
    signInAndOpenProfile("li_chunhua");
    EXPECT_TRUE(runUntil([&] { return profile()->userNameLab()->text() == "李春花"; }));
}
