/*
 * Tests the main tab bar's update check against the simulated back-end: the request it sends, the
 * alert each updateStatus brings up, what each alert button does, and how malformed or failed
 * replies are handled. SetUp launches the app. checkAgainAndAwait loads the tab bar's view, which
 * runs the first check, or on later calls invokes checkUpdate directly and waits for the
 * finished-check counter to rise. Replies are shaped through setUpdateAnswer or through one-shot
 * faults posted to the control port. Installer launches are read back from the simulated phone's
 * record of system URL requests.
 */
#include <gtest/gtest.h>

#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIAlertView.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

class UpdateCheckTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // When the base SetUp failed fatally there is nothing to launch against, so the launch is
        // skipped and the test reports the base failure.
        if (HasFatalFailure())
            return;
        launch();
        // Every test reaches app->rootVC(), so a launch that produced no app stops the test here.
        ASSERT_TRUE(app);
    }

    std::string installLink() const
    {
        // The link the installer is expected to receive is built from the fixture's manifest base
        // and the fixed getPlist path for this package, never from anything the update reply
        // carries.
        return "itms-services://?action=download-manifest&url=" + manifestBase()
            + "/getPlist/com.test.fieldlarkmgr.action";
    }

    // The tab bar's view is loaded once; later checks are asked for directly.
    void checkAgainAndAwait()
    {
        const auto tabs = app->rootVC();
        if (!tabs->isViewLoaded()) {
            loadTabBarAndAwaitUpdateCheck();
            return;
        }
        // The count taken before the call makes the wait end only when a check started after it
        // finishes, not on the count the earlier load already raised.
        const auto before = tabs->finishedUpdateChecksForTesting();
        tabs->checkUpdate();
        // An ASSERT inside a void helper returns only from the helper, so the caller goes on; the
        // failure is still recorded.
        ASSERT_TRUE(runUntil([&] { return tabs->finishedUpdateChecksForTesting() > before; }));
    }

    std::vector<std::string> installerRequests() const
    {
        std::vector<std::string> urls;
        // Only requests handed to the Installer handler are collected, so other system URLs the
        // app opens do not show up here.
        for (const auto& request : phone->systemURLRequests(platform::SystemHandler::Installer))
            urls.push_back(request.URL);
        return urls;
    }
};

} // namespace

TEST_F(UpdateCheckTest, TheCheckAsksForThisPackageAndVersion)
{
    loadTabBarAndAwaitUpdateCheck();
    // since(0, path) looks at the whole log for the update endpoint, so one entry means loading
    // the view sent a single check.
    const auto requests = server_->requestLog().since(0, "/download/updateClient");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The GET's parameters are compared in decoded form as one JSON object, so their order and
    // escaping do not matter.
    EXPECT_EQ(requests[0].decoded,
        (nlohmann::json { { "os", "ios" }, { "packageName", "com.test.fieldlarkmgr" }, { "version", "1.0.0" } }));
}

TEST_F(UpdateCheckTest, EachStatusShowsItsAlertOrNothing)
{
    struct Case {
        const char* name;
        int status;
        std::optional<long> tag;
        std::optional<std::string> title;
        std::vector<std::string> buttons;
    };
    // Statuses 1 and 3 expect alerts with tags 1000 and 1001 and one or two buttons; 2, 4 and 0
    // expect none, so unknown values on both sides of the known ones are covered.
    const Case cases[] = {
        { "forced", 1, 1000, "业务升级，您需更新后继续使用", { "更新" } },
        { "none", 2, std::nullopt, std::nullopt, {} },
        { "optional", 3, 1001, "版本升级:", { "忽略", "更新" } },
        { "unknown", 4, std::nullopt, std::nullopt, {} },
        { "zero", 0, std::nullopt, std::nullopt, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no alert on record, so an alert left by the previous status cannot
        // satisfy this one.
        platform::UIAlertView::resetForTesting();
        // The case name goes into versionDesc, so the message check below proves the alert shows
        // this reply's text.
        setUpdateAnswer({ { "updateStatus", c.status }, { "versionDesc", std::string("新版本 ") + c.name } });
        checkAgainAndAwait();
        auto alert = platform::UIAlertView::visibleAlert();
        EXPECT_EQ(alert != nullptr, c.tag.has_value());
        if (!alert || !c.tag)
            continue;
        EXPECT_EQ(alert->tag(), *c.tag);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), std::string("新版本 ") + c.name);
        std::vector<std::string> buttons;
        for (long index = 0; index < alert->numberOfButtons(); ++index)
            buttons.push_back(alert->buttonTitleAtIndex(index).value_or(""));
        EXPECT_EQ(buttons, c.buttons);
        // The reply's address names the update host's public name, whatever port it runs on.
        EXPECT_EQ(app->rootVC()->newVersonURL(), "https://update.fieldlark.test/getPlist/com.test.fieldlarkmgr.action");
    }
    // Only a button press reaches the installer; showing any of these alerts does not.
    EXPECT_TRUE(installerRequests().empty());
}

TEST_F(UpdateCheckTest, IgnoringTheOptionalUpdateDoesNothingElse)
{
    setUpdateAnswer({ { "updateStatus", 3 } });
    loadTabBarAndAwaitUpdateCheck();
    auto alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    // Index 0 on the optional alert is the first button, listed before the update button.
    alert->clickButtonAtIndex(0);
    // The result of runUntil is not asserted; the next line checks the same condition with its own
    // message.
    runUntil([] { return platform::UIAlertView::visibleAlert() == nullptr; });
    EXPECT_FALSE(platform::UIAlertView::visibleAlert());
    EXPECT_TRUE(installerRequests().empty());
    EXPECT_TRUE(isRunning());
}

TEST_F(UpdateCheckTest, UpdatingOpensTheFixedManifestAndEndsTheApplication)
{
    // The forced pass ends the app, so the optional pass relaunches it first.
    for (int status : { 1, 3 }) {
        SCOPED_TRACE(status);
        if (!isRunning())
            launch();
        ASSERT_TRUE(app);
        platform::UIAlertView::resetForTesting();
        // The reply's own address never decides what is installed.
        setUpdateAnswer({ { "updateStatus", status } });
        // A one-shot fault replaces the next reply with one whose downloadClientUrl points
        // elsewhere, so the test can show that URL is stored but never installed.
        control("POST", "/control/faults",
            { { "path", "/download/updateClient" }, { "times", 1 },
                { "body",
                    nlohmann::json { { "code", 0 },
                        { "data",
                            { { "updateStatus", status }, { "versionDesc", "x" },
                                { "downloadClientUrl", "https://elsewhere.example/evil.plist" } } } }
                        .dump() },
                { "contentType", "application/json" } });
        // The installer record keeps the first pass's request, so the check below counts relative
        // to this snapshot.
        const auto before = installerRequests().size();
        loadTabBarAndAwaitUpdateCheck();
        auto alert = platform::UIAlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(app->rootVC()->newVersonURL(), "https://elsewhere.example/evil.plist");
        // The update button is index 0 on the forced alert, its only button, and index 1 on the
        // optional one.
        alert->clickButtonAtIndex(status == 1 ? 0 : 1);
        // The test drops its own reference to the app before waiting for the app to stop running.
        app.reset();

        ASSERT_TRUE(runUntil([&] { return !isRunning(); }));
        const auto requests = installerRequests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back(), installLink());
    }
}

TEST_F(UpdateCheckTest, RepliesThatAreNotTheExpectedObjectShowNothingAndDoNotCrash)
{
    struct Case {
        const char* name;
        std::string body;
        int httpStatus;
    };
    // The "status is text" case uses 2, which shows nothing even when read as a number; the
    // positive text case with 3 follows the loop.
    const Case cases[] = {
        { "array", "[1,2,3]", 200 },
        { "null code and data", R"({"code":null,"data":null})", 200 },
        { "data is a list", R"({"code":0,"data":[{"updateStatus":1}]})", 200 },
        { "status is text", R"({"code":"0","data":{"updateStatus":"2","versionDesc":"a"}})", 200 },
        { "refusing code", R"({"code":"5000","data":{"updateStatus":1}})", 200 },
        { "html", "<html><body>502 Bad Gateway</body></html>", 502 },
        { "empty", "", 200 },
        { "truncated", R"({"code":0,"data":{"updateStatus":1)", 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UIAlertView::resetForTesting();
        const auto fault = control("POST", "/control/faults",
            { { "path", "/download/updateClient" }, { "times", 1 }, { "status", c.httpStatus }, { "body", c.body },
                { "contentType", "application/json" } });
        // Without an accepted fault, the check below would run against the normal reply and prove
        // nothing.
        ASSERT_TRUE(fault.value("ok", false)) << fault.dump();
        checkAgainAndAwait();
        EXPECT_FALSE(platform::UIAlertView::visibleAlert());
        EXPECT_TRUE(isRunning());
    }
    // A text status reads as its number, as the service may send either.
    platform::UIAlertView::resetForTesting();
    control("POST", "/control/faults",
        { { "path", "/download/updateClient" }, { "times", 1 },
            { "body", R"({"code":"0","data":{"updateStatus":"3","versionDesc":"a"}})" } });
    checkAgainAndAwait();
    ASSERT_TRUE(platform::UIAlertView::visibleAlert());
    // The optional alert's tag shows the text "3" was read as status 3.
    EXPECT_EQ(platform::UIAlertView::visibleAlert()->tag(), MainTabBarVC::optionalUpdateAlertTag);
}

TEST_F(UpdateCheckTest, AFailedTransferShowsNothing)
{
    // The drop fault makes this check's transfer fail, so there is no reply body at all.
    control("POST", "/control/faults", { { "path", "/download/updateClient" }, { "times", 1 }, { "drop", true } });
    loadTabBarAndAwaitUpdateCheck();
    EXPECT_FALSE(platform::UIAlertView::visibleAlert());
    EXPECT_TRUE(isRunning());
}
