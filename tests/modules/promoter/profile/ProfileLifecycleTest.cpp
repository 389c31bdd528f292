// What the profile's screens report as page views, that a screen closed while its request runs is
// never touched by the request's end, and that the profile goes with the application's process.

#include <gtest/gtest.h>

#include "modules/promoter/profile/AboutVC.h"
#include "modules/promoter/profile/BusinessVC.h"
#include "modules/promoter/profile/ContractTableVC.h"
#include "modules/promoter/profile/FeedBackVC.h"
#include "modules/promoter/profile/MyInfoTableVC.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/modules/promoter/ProfileSupport.h"

using fieldlark::test::ProfileTest;

namespace {

// The page views stored since `from`, as (current page, previous page).
std::vector<std::pair<std::string, std::string>> profileLifecyclePageViews(std::size_t from)
{
    fieldlark::test::qhmaDrain();
    std::vector<std::pair<std::string, std::string>> views;
    const auto rows = fieldlark::test::qhmaStoredRows();
    for (std::size_t i = from; i < rows.size(); ++i) {
        const auto& event = rows[i].data;
        if (event.value("typ", "") == "pv")
            views.emplace_back(event.value("ctp", ""), event.value("ref", ""));
    }
    return views;
}

std::size_t profileLifecycleStoredCount()
{
    fieldlark::test::qhmaDrain();
    return fieldlark::test::qhmaStoredRows().size();
}

} // namespace

TEST_F(ProfileTest, EachScreenReportsItsPageViewWithThePageBefore)
{
    struct Case {
        const char* row;
        const char* page;
    };
    const Case cases[] = {
        { "我的信息", "wodexinxi" },
        { "我的合同", "wodehetong" },
        { "扫码下载禾岭通", "saoma" },
        { "业务介绍", "yewujieshao" },
        { "意见反馈", "yijian" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto from = profileLifecycleStoredCount();
        tapRow(c.row);
        goBack();
        const auto views = profileLifecyclePageViews(from);
        const std::vector<std::pair<std::string, std::string>> expected = { { c.page, "wode" }, { "wode", "home" } };
        EXPECT_EQ(views, expected);
    }
}

TEST_F(ProfileTest, AScreenClosedWhileItsRequestRunsIsNotTouched)
{
    struct Case {
        const char* row;
        const char* path;
    };
    const Case cases[] = {
        { "我的信息", "/pzt/getPersonInfo" },
        { "我的合同", "/pzt/getContractInfo" },
        { "意见反馈", "/feedback/submit" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int64_t held = addFault({ { "path", c.path }, { "hold", true }, { "times", 1 } });
        ASSERT_TRUE(driver->tapText(c.row));
        ASSERT_TRUE(runUntil([&] { return profileNav()->viewControllers().size() == 2; }));
        std::weak_ptr<platform::UIViewController> screen = profileNav()->topViewController();
        if (auto feedback = std::dynamic_pointer_cast<FeedBackVC>(screen.lock())) {
            ASSERT_TRUE(driver->settle());
            ASSERT_TRUE(driver->tap(feedback->textView()));
            ASSERT_TRUE(driver->typeText("好"));
            ASSERT_TRUE(driver->tap(feedback->sendButton()));
        }
        profileNav()->popViewControllerAnimated(false);
        ASSERT_TRUE(driver->settle());
        EXPECT_TRUE(screen.expired());
        // The cancelled request still ends, once, and finds no screen. (The profile, shown again,
        // asks for its own person info: the fault may have held that one instead, when the
        // screen's request was cancelled before it reached the service.)
        releaseHeld(held);
        ASSERT_TRUE(runUntil([] {
            return platform::RunLoop::main().isIdle() && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
        }));
        control("DELETE", "/control/faults");
        ASSERT_TRUE(awaitProfileReplies());
    }

    // The profile itself, gone with its person-info request running.
    const auto before = requests("/pzt/getPersonInfo");
    const int64_t held = addFault({ { "path", "/pzt/getPersonInfo" }, { "hold", true }, { "times", 1 } });
    auto mine = MineVC::create();
    mine->view();
    mine->asynRequestloadData();
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; }));
    std::weak_ptr<MineVC> weakMine = mine;
    mine.reset();
    EXPECT_TRUE(weakMine.expired());
    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] { return requests("/pzt/getPersonInfo") > before; }));
    EXPECT_TRUE(runUntil([] {
        return platform::RunLoop::main().isIdle() && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
    }));
}

TEST_F(ProfileTest, TheLogoutSheetLeftOpenGoesWithTheApplication)
{
    // A person asks to log out and leaves the sheet up; then the application is ended. The sheet,
    // the profile and the login screen go with its process.
    ASSERT_TRUE(driver->swipe(profile()->tableView(), 0, -300));
    ASSERT_TRUE(driver->settle());
    ASSERT_TRUE(driver->tap(profile()->logOutButton()));
    ASSERT_EQ(platform::UIActionSheet::visibleSheets().size(), 1u);
    const std::weak_ptr<platform::UIActionSheet> sheet = platform::UIActionSheet::visibleSheets().back();
    const std::weak_ptr<MineVC> mine = profile();
    const std::weak_ptr<LoginVC> login = screen;
    driver.reset();
    screen.reset();
    app.reset();

    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    // Work already running on a worker finishes; what it queues for the ended process is dropped.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_TRUE(platform::UIActionSheet::visibleSheets().empty());
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(mine.expired());
    EXPECT_TRUE(login.expired());
}
