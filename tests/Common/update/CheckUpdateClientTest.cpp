/*
 * Drives CheckUpdateClient against the backend test server. Each test sets the answer the update
 * endpoint gives, or a one-shot fault on its path, and starts a check. It then runs the main loop
 * until the delegate hears something and inspects the recorded delegate calls, the visible
 * UIAlertView, the installer URL requests and whether the phone app still runs. The fixture signs
 * a phone in, points its service config at the server's plain and TLS ports, and wires a recorder
 * into the client as its delegate. The fixture and the recorder share one event vector, so a test
 * can drop the recorder and still read what it heard.
 */
#include "Common/update/CheckUpdateClient.h"

#include <gtest/gtest.h>

#include "backend/core/RequestLog.h"
#include "harness/HangGuard.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/uikit/UIAlertView.h"
#include "tests/Common/SignedInPhone.h"
#include "tests/backend/BackendFixture.h"

namespace {

using fieldlark::test::SignedInPhone;
using nlohmann::json;

// What the delegate heard, in order; kept apart from the delegate so a test can let it go.
using UpdateCheckEvents = std::vector<std::string>;

// Appends each delegate callback to the shared list: finish messages as their text and
// closeHudView as the literal "closeHudView", so the order of the two can be checked.
class UpdateCheckRecorder : public CheckUpdateFinishedDelegate {
public:
    explicit UpdateCheckRecorder(std::shared_ptr<UpdateCheckEvents> events)
        : events_(std::move(events))
    {
    }
    void checkUpdateFinishedWithMsg(const std::string& msg) override { events_->push_back(msg); }
    void closeHudView() override { events_->push_back("closeHudView"); }

private:
    std::shared_ptr<UpdateCheckEvents> events_;
};

class CheckUpdateClientTest : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // If the backend could not be set up, every later step would run against nothing, so
        // return and let the fatal failure stand.
        if (HasFatalFailure())
            return;
        platform::UIAlertView::resetForTesting();
        phone = std::make_unique<SignedInPhone>(std::string("demo_promoter"));
        // Two endpoints are configured: "update" on the plain port, which answers the query, and
        // "updateManifest" on the TLS port, from which the install link in the updating test is
        // built.
        phone->writeServiceConfig({ { "update", "http://127.0.0.1:" + std::to_string(ports_.update) },
            { "updateManifest", manifestBase() } });
        client = CheckUpdateClient::create();
        // The fixture keeps its own shared_ptr to the recorder so a test can reset it and check
        // whether the client still reaches it.
        recorder = std::make_shared<UpdateCheckRecorder>(events);
        client->setDelegate(recorder);
    }

    void TearDown() override
    {
        // The client is released before the recorder so nothing it still holds can reach a
        // recorder being freed; the exit hook is cleared because the updating test's hook captures
        // this fixture by reference.
        client.reset();
        recorder.reset();
        platform::UIAlertView::resetForTesting();
        phone.reset();
        platform::setProcessExitHook(nullptr);
        BackendFixture::TearDown();
    }

    std::string manifestBase() const { return "https://127.0.0.1:" + std::to_string(ports_.updateTls); }

    bool runUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }

    // Runs one check until the delegate has heard that it ended, and a little past it.
    void checkAndAwait()
    {
        // Events are cleared first so the wait ends only on an event from this check; runPending
        // then runs anything queued in the same turn as the delegate call before the test looks at
        // alerts.
        events->clear();
        client->checkUpdate();
        ASSERT_TRUE(runUntil([&] { return !events->empty(); }));
        platform::RunLoop::main().runPending();
    }

    void addFault(const json& fault)
    {
        // Every fault targets the update query path and fires once, so the next request gets the
        // normal answer again.
        json withPath = fault;
        withPath["path"] = "/download/updateClient";
        withPath["times"] = 1;
        const auto reply = control("POST", "/control/faults", withPath);
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    void setUpdateAnswer(const json& answer)
    {
        const auto reply = control("POST", "/control/update", answer);
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // A missing title becomes "", so the vector keeps one slot per button and indexes line up with
    // clickButtonAtIndex.
    static std::vector<std::string> buttons(const std::shared_ptr<platform::UIAlertView>& alert)
    {
        std::vector<std::string> titles;
        for (long index = 0; index < alert->numberOfButtons(); ++index)
            titles.push_back(alert->buttonTitleAtIndex(index).value_or(""));
        return titles;
    }

    std::vector<std::string> installerRequests() const
    {
        std::vector<std::string> urls;
        // Only URLs the phone sent to the Installer system handler count; these are what pressing
        // the update button produces.
        for (const auto& request : phone->phone()->systemURLRequests(platform::SystemHandler::Installer))
            urls.push_back(request.URL);
        return urls;
    }

    // The app counts as running while the phone still has an application for the test bundle
    // identifier; an exit removes it.
    bool isRunning() const { return phone->phone()->application(SignedInPhone::bundleIdentifier) != nullptr; }

    std::unique_ptr<SignedInPhone> phone;
    std::shared_ptr<CheckUpdateClient> client;
    std::shared_ptr<UpdateCheckEvents> events = std::make_shared<UpdateCheckEvents>();
    std::shared_ptr<UpdateCheckRecorder> recorder;
    // Filled by the exit hook installed in the updating test.
    std::vector<int> exitStatuses;
};

} // namespace

TEST_F(CheckUpdateClientTest, EachAnswerReachesTheDelegateOrAnAlertAfterTheProgressViewCloses)
{
    const std::string upToDate = CheckUpdateClient::notNeedUpdateMessage;
    const std::string failed = CheckUpdateClient::checkFailedMessage;
    // One row per server response: answer replaces the normal update answer, fault replaces the
    // whole response once, heard is the exact delegate sequence, and an alert is expected only
    // when alertTitle is set.
    struct Case {
        const char* name;
        std::optional<json> answer;
        std::optional<json> fault;
        UpdateCheckEvents heard;
        std::optional<std::string> alertTitle = std::nullopt;
        std::vector<std::string> alertButtons = {};
    };
    // Status 3 (optional) and 1 (forced) show an alert and send no finish message; status 2
    // reports the up-to-date message; statuses 0 and 4 give only closeHudView; a nonzero code, a
    // non-JSON or array body, a body without code, or a dropped connection each report the
    // check-failed message.
    const Case cases[] = {
        { "optional", json { { "updateStatus", 3 }, { "versionDesc", "新版本说明" } }, std::nullopt, { "closeHudView" },
            "版本升级:", { "忽略", "更新" } },
        { "forced", json { { "updateStatus", 1 }, { "versionDesc", "新版本说明" } }, std::nullopt, { "closeHudView" },
            "业务升级，您需更新后继续使用", { "更新" } },
        { "none", json { { "updateStatus", 2 } }, std::nullopt, { "closeHudView", upToDate } },
        { "status 0", json { { "updateStatus", 0 } }, std::nullopt, { "closeHudView" } },
        { "status 4", json { { "updateStatus", 4 } }, std::nullopt, { "closeHudView" } },
        { "refusing code", json { { "code", 1 }, { "updateStatus", 3 } }, std::nullopt, { "closeHudView", failed } },
        { "not JSON", std::nullopt,
            json { { "status", 200 }, { "body", "<html>busy</html>" }, { "contentType", "text/html" } },
            { "closeHudView", failed } },
        { "a JSON array", std::nullopt, json { { "body", "[{\"code\":0}]" }, { "contentType", "application/json" } },
            { "closeHudView", failed } },
        { "no code", std::nullopt,
            json { { "body", R"({"data":{"updateStatus":3,"versionDesc":"x"}})" },
                { "contentType", "application/json" } },
            { "closeHudView", failed } },
        { "a transport failure", std::nullopt, json { { "drop", true } }, { "closeHudView", failed } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UIAlertView::resetForTesting();
        // Rows with only a fault still set a default answer with code 0, so each row starts from
        // the same server state instead of inheriting the previous row's answer.
        setUpdateAnswer(c.answer.value_or(json { { "updateStatus", 3 }, { "code", 0 } }));
        if (c.fault)
            addFault(*c.fault);
        checkAndAwait();
        EXPECT_EQ(*events, c.heard);
        const auto alert = platform::UIAlertView::visibleAlert();
        // Comparing presence first stops a row with a missing or unexpected alert before its title
        // is read.
        ASSERT_EQ(alert != nullptr, c.alertTitle.has_value());
        if (alert) {
            EXPECT_EQ(alert->title(), c.alertTitle);
            // Both alert rows carry the same versionDesc, so one expected message serves them.
            EXPECT_EQ(alert->message(), "新版本说明");
            EXPECT_EQ(buttons(alert), c.alertButtons);
        }
    }
    // No row, not even the forced one, starts an install or ends the app until a button is
    // pressed.
    EXPECT_TRUE(installerRequests().empty());
    EXPECT_TRUE(isRunning());
}

TEST_F(CheckUpdateClientTest, TheQueryNamesThePackageAndTheBundleVersion)
{
    setUpdateAnswer({ { "updateStatus", 2 } });
    checkAndAwait();
    // since(0, path) returns every logged request to the query path, so a size of one means a
    // check sends exactly one request.
    const auto requests = server_->requestLog().since(0, "/download/updateClient");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The whole decoded query is compared, so it must hold os, packageName and the bundle's short
    // version and nothing else.
    EXPECT_EQ(requests[0].decoded,
        (json { { "os", "ios" }, { "packageName", "com.test.fieldlarkmgr" },
            { "version", SignedInPhone::shortVersion } }));
}

TEST_F(CheckUpdateClientTest, IgnoringClosesTheAlertAndALaterCheckOffersItAgain)
{
    setUpdateAnswer({ { "updateStatus", 3 }, { "versionDesc", "v2" } });
    checkAndAwait();
    auto alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    // Index 0 is the ignore button of the optional alert's two buttons.
    alert->clickButtonAtIndex(0);
    EXPECT_TRUE(runUntil([] { return platform::UIAlertView::visibleAlert() == nullptr; }));
    EXPECT_TRUE(installerRequests().empty());
    EXPECT_TRUE(isRunning());

    // Nothing is remembered from the ignored offer: a second check with the same answer shows the
    // same alert again.
    checkAndAwait();
    alert = platform::UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "版本升级:");
    EXPECT_EQ(alert->message(), "v2");
}

TEST_F(CheckUpdateClientTest, UpdatingInstallsTheFixedManifestAndEndsTheApplicationWithStatusZero)
{
    const auto phoneHook = platform::processExitHook();
    // Wraps the hook the phone installed: each exit status is recorded and then passed on, so the
    // phone still sees the app end and isRunning turns false.
    platform::setProcessExitHook([&, phoneHook](platform::ProcessEnd how, int status) {
        if (how == platform::ProcessEnd::Exit)
            exitStatuses.push_back(status);
        phoneHook(how, status);
    });
    // Built from the configured manifest base and the package name only, not from anything in the
    // server's answer.
    const std::string installLink
        = "itms-services://?action=download-manifest&url=" + manifestBase() + "/getPlist/com.test.fieldlarkmgr.action";
    // Status 1 has only the update button, at index 0; status 3 lists ignore then update, so
    // update is at index 1.
    for (const auto& [status, updateButton] : { std::pair { 1, 0L }, std::pair { 3, 1L } }) {
        SCOPED_TRACE(status);
        // The first pass ends the app, so the second pass relaunches it.
        if (!isRunning())
            phone->launch();
        platform::UIAlertView::resetForTesting();
        // The fault's body replaces the response once, giving an answer whose downloadClientUrl
        // points at another host.
        addFault({ { "contentType", "application/json" },
            { "body",
                json { { "code", 0 },
                    { "data",
                        { { "updateStatus", status }, { "versionDesc", "x" },
                            { "downloadClientUrl", "https://elsewhere.example/evil.plist" } } } }
                    .dump() } });
        checkAndAwait();
        // After the check, newVersonURL holds the URL exactly as the answer gave it.
        EXPECT_EQ(client->newVersonURL(), "https://elsewhere.example/evil.plist");
        auto alert = platform::UIAlertView::visibleAlert();
        ASSERT_TRUE(alert);
        const auto before = installerRequests().size();
        alert->clickButtonAtIndex(updateButton);

        ASSERT_TRUE(runUntil([&] { return !isRunning(); }));
        const auto requests = installerRequests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back(), installLink);
        // Once update is pressed, newVersonURL is replaced by the fixed manifest URL, and the
        // install link uses that one instead of the answer's.
        EXPECT_EQ(client->newVersonURL(), manifestBase() + "/getPlist/com.test.fieldlarkmgr.action");
    }
    // Each update press ends the app with exit status 0, once per pass.
    EXPECT_EQ(exitStatuses, (std::vector<int> { 0, 0 }));
}

TEST_F(CheckUpdateClientTest, ADelegateThatHasGoneHearsNothingWhileTheAlertStillShows)
{
    setUpdateAnswer({ { "updateStatus", 3 }, { "versionDesc", "v2" } });
    client->checkUpdate();
    // The recorder is dropped before the main loop runs, so the answer arrives with no delegate
    // left; events staying empty shows the client does not keep its delegate alive, yet it still
    // shows the alert.
    recorder.reset();
    ASSERT_TRUE(runUntil([] { return platform::UIAlertView::visibleAlert() != nullptr; }));
    EXPECT_TRUE(events->empty());
}
