// KW and Orchard as the simulator installs them, driven end to end on the virtual clock: a share
// address built by hand in the library's form is opened through the control API, KW shows it with
// the friends of its user from fieldlark-backend, and the person's taps send it (stored on the
// open platform), cancel it or find it unreadable; the answer opens a recording application
// registered for the callback scheme. Orchard's feed shows what KW posted. The control API reads
// KW's log and switches its installation, profile and next answer.

#include "tests/sim/SimulatorFixture.h"

#include <fstream>
#include <sstream>

#include "base/Artwork.h"
#include "counterparts/kw/KWApplication.h"
#include "counterparts/mall/RecordingApplicationDelegate.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/support/KWOnPhone.h"

namespace sim::testing {

namespace {

using fieldlark::test::runUntil;

// The scheme the recording application registers and each share names as callback_name; every
// answer arrives as this scheme followed by "://response_from_kw?error=…".
constexpr char kScheme[] = "KW41DADE0B";
// Title, description and link go into the share address Base64-encoded and are expected back
// decoded, on KW's screen and in its log.
constexpr char kTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";
constexpr char kLink[] = "http://promotion.fieldlark.test/r/demo?src=kw&x=1";

using fieldlark::test::b64;

// Reads a whole file as bytes; a file that cannot be opened yields an empty string, which SetUp
// asserts against for the icon.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class KWCounterpartTest : public SimulatorFixture {
protected:
    void SetUp() override
    {
        SimulatorFixture::SetUp();
        // The simulator is unusable after a fatal failure in the base setup, so nothing else is
        // set up.
        if (HasFatalFailure())
            return;
        phone = simulator_->phone();
        kw = std::make_unique<ApplicationHands>(*phone, counterparts::KWBundleIdentifier);
        orchard = std::make_unique<ApplicationHands>(*phone, counterparts::OrchardBundleIdentifier);
        // Hands on the recording application installed just below; they share its bundle
        // identifier.
        sender = std::make_unique<ApplicationHands>(*phone, "com.test.kwsender");
        platform::PhoneApplication recorder;
        recorder.bundleIdentifier = "com.test.kwsender";
        recorder.displayName = "禾岭通";
        recorder.urlSchemes = { kScheme };
        recorder.makeDelegate
            = [log = answers] { return std::make_shared<counterparts::RecordingApplicationDelegate>(log); };
        ASSERT_TRUE(phone->installApplication(recorder).hasValue());

        // Kept so tests can compare the preview's byte count, as read by KW and as stored by the
        // back-end.
        icon = fileBytes(base::artworkDirectory() / "Icon@2x.png");
        ASSERT_FALSE(icon.empty());
        fieldlark::test::TestPluginRecord record;
        record.scheme = kScheme;
        record.displayName = "禾岭通";
        // Differs from the installed recorder's identifier, so the first test can tell that the
        // sender's identifier KW reports is the registry's.
        record.bundleIdentifier = "com.test.fieldlarkmgr";
        record.iconFiles
            = { { "Icon.png", fileBytes(base::artworkDirectory() / "Icon.png") }, { "Icon@2x.png", icon } };
        fieldlark::test::leaveRegistry(*phone->device(), { record });
        fieldlark::test::leaveLargeData(*phone->device(), { { "previewimagedata", fieldlark::test::binaryOf(icon) } },
            true);
    }

    static std::string shareAddress(int shareType, const std::string& title = b64(kTitle))
    {
        // shareType picks the screen: 0 gives the friend list, 1 the Orchard post, 2 the
        // unreadable screen. Title is a parameter so a test can pass text that is not Base64.
        return std::string("mkwapi://share/to_fri?src_type=app&version=1&file_type=news&callback_type=scheme")
            + "&callback_name=" + kScheme + "&objectlocation=pasteboard&title=" + title
            + "&description=" + b64(kDescription) + "&url=" + b64(kLink) + "&thirdAppDisplayName=" + b64("禾岭通")
            + "&shareType=" + std::to_string(shareType) + "&generalpastboard=1&cflag=0";
    }

    void open(const std::string& address)
    {
        const auto reply = post("/api/openurl", { { "url", address } });
        // As a gtest ASSERT inside a void helper, a failure ends only this helper; the calling
        // test goes on.
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    nlohmann::json kwLog() { return call("GET", "/api/counterparts/kw").json; }
    nlohmann::json lastOpened()
    {
        const auto opened = kwLog()["opened"];
        // Null when KW has logged nothing yet, so callers' lookups find null rather than indexing
        // an empty array.
        return opened.empty() ? nlohmann::json() : opened.back();
    }
    // What the recording application was opened with, once it is in front again.
    std::string awaitAnswer()
    {
        // Counting first means only an answer that arrives after this call ends the wait, so a
        // loop of cases cannot pass on the previous case's answer.
        const auto before = answers->openedURLs.size();
        EXPECT_TRUE(runUntil([&] { return answers->openedURLs.size() > before && sender->isInFront(); }));
        // If the wait timed out this still returns the newest earlier answer (or empty); the
        // EXPECT above has already recorded the failure.
        return answers->openedURLs.empty() ? std::string() : answers->openedURLs.back().URL;
    }
    void tapWhenQuiet(ApplicationHands& hands, const std::string& text)
    {
        // Waits for the loop to go quiet so the tap lands on a settled screen.
        fieldlark::test::runUntilQuiet();
        ASSERT_TRUE(hands.tap(text)) << hands.shownTexts();
    }
    // The back-end's control port, asked from a helper thread while the loop turns; a body makes
    // it a POST.
    nlohmann::json backendControl(const std::string& path, const std::optional<nlohmann::json>& body = std::nullopt)
    {
        const auto port = simulator_->backend()->ports().control;
        // The request runs on another thread while runUntil turns the loop here. With a missing
        // reply the result is null; with an unparsable body, parse returns a discarded value and
        // throws nothing.
        auto answer = std::async(std::launch::async, [port, path, body] {
            httplib::Client client("127.0.0.1", port);
            const auto result = body ? client.Post(path, body->dump(), "application/json") : client.Get(path);
            return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
        });
        EXPECT_TRUE(runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // If runUntil timed out, get() still blocks until the request itself finishes.
        return answer.get();
    }
    bool canOpen(const std::string& address) const
    {
        return phone->canOpenURL(platform::NSURL::URLWithString(address));
    }

    platform::SimulatedPhone* phone = nullptr;
    std::unique_ptr<ApplicationHands> kw;
    std::unique_ptr<ApplicationHands> orchard;
    std::unique_ptr<ApplicationHands> sender;
    std::shared_ptr<counterparts::ApplicationEventLog> answers = std::make_shared<counterparts::ApplicationEventLog>();
    std::string icon;
};

} // namespace

TEST_F(KWCounterpartTest, AFriendShareIsReadSentToLiChunhuaAndAnswered)
{
    // shareType 0: the friend-sending screen with the friend list.
    open(shareAddress(0));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("发送给好友") && kw->showsText("李春花"); }))
        << kw->shownTexts();
    // Each literal is copied into a std::string so showsText and the failure message take one
    // type.
    for (const std::string text : { "禾岭通", kTitle, kDescription, kLink, "赵明" })
        EXPECT_TRUE(kw->showsText(text)) << text;

    // KW's own parse of the address: the raw query, the decoded fields, the pasteboard's large
    // data and the registry sender.
    const auto read = lastOpened()["read"];
    EXPECT_EQ(read["query"].value("file_type", ""), "news");
    EXPECT_EQ(read["query"].value("callback_name", ""), kScheme);
    EXPECT_EQ(read["query"].value("generalpastboard", ""), "1");
    EXPECT_EQ(read.value("title", ""), kTitle);
    EXPECT_EQ(read.value("url", ""), kLink);
    EXPECT_EQ(read.value("thirdAppDisplayName", ""), "禾岭通");
    EXPECT_EQ(read["largeData"].value("board", ""), "general");
    // The preview's size must equal the icon's byte count, so it was read whole from the general
    // board.
    EXPECT_EQ(read["largeData"]["sizes"], nlohmann::json({ { "previewimagedata", icon.size() } }));
    EXPECT_EQ(read["sender"].value("displayName", ""), "禾岭通");
    EXPECT_EQ(read["sender"].value("bundleIdentifier", ""), "com.test.fieldlarkmgr");

    tapWhenQuiet(*kw, "李春花");
    // The selection must show before "发送" is tapped.
    ASSERT_TRUE(runUntil([&] { return kw->showsText("已选：李春花"); }));
    tapWhenQuiet(*kw, "发送");
    ASSERT_TRUE(runUntil([&] { return kw->showsText("返回禾岭通"); })) << kw->shownTexts();
    tapWhenQuiet(*kw, "返回禾岭通");
    // A completed send answers error=0, and KW's log records the same URL as its answer.
    EXPECT_EQ(awaitAnswer(), std::string(kScheme) + "://response_from_kw?error=0");
    EXPECT_EQ(lastOpened()["answer"],
        nlohmann::json({ { "error", 0 }, { "url", std::string(kScheme) + "://response_from_kw?error=0" } }));

    const auto shares = backendControl("/control/kw/shares")["shares"];
    ASSERT_EQ(shares.size(), 1u) << shares.dump();
    EXPECT_EQ(shares[0].value("route", ""), "app");
    EXPECT_EQ(shares[0].value("target", ""), "friend");
    // Fallbacks such as 0, 99 and 0u are values a correct share never has, so a missing field
    // fails rather than passing by default.
    EXPECT_EQ(shares[0].value("friend", 0), 10002);
    EXPECT_EQ(shares[0].value("cflag", 99), 0);
    // The stored sender is the callback scheme.
    EXPECT_EQ(shares[0].value("sender", ""), kScheme);
    EXPECT_EQ(shares[0].value("title", ""), kTitle);
    EXPECT_EQ(shares[0].value("previewBytes", 0u), icon.size());

    // KW's home lists the registered application and the share sent.
    ASSERT_TRUE(runUntil([&] { return kw->showsText("已登记的应用"); })) << kw->shownTexts();
    EXPECT_TRUE(kw->showsText("禾岭通"));
    // KW's home shows the registered application's scheme.
    EXPECT_TRUE(kw->showsText("scheme：KW41DADE0B"));
    EXPECT_TRUE(kw->showsText(std::string("发送给 李春花：") + kTitle));
}

TEST_F(KWCounterpartTest, CancelAndUnreadableSharesAnswerTheirErrors)
{
    const struct {
        const char* name;
        std::string address;
        const char* screen;
        const char* button;
        std::string answer;
    } cases[] = {
        { "cancelled", shareAddress(0), "发送给好友", "取消",
            std::string(kScheme) + "://response_from_kw?error=-4&error_description=55So5oi35Y+W5raI" },
        { "title not Base64", shareAddress(0, "@@@"), "无法读取分享内容", "返回",
            std::string(kScheme) + "://response_from_kw?error=-5" },
        { "share type of a group", shareAddress(2), "无法读取分享内容", "返回",
            std::string(kScheme) + "://response_from_kw?error=-5" },
        { "a 1 MiB query", shareAddress(0) + "&padding=" + std::string(1024 * 1024, 'p'), "无法读取分享内容", "返回",
            std::string(kScheme) + "://response_from_kw?error=-5" },
    };
    // Each case opens afresh; awaitAnswer counts answers first, so each compares only its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.address);
        ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText(c.screen); })) << kw->shownTexts();
        tapWhenQuiet(*kw, c.button);
        EXPECT_EQ(awaitAnswer(), c.answer);
    }
    // A large-data board holding garbage reads as unreadable too.
    fieldlark::test::leaveLargeDataBytes(*phone->device(), "garbage", true);
    open(shareAddress(0));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("无法读取分享内容"); }));
    // Nothing is stored for an unreadable share.
    EXPECT_EQ(lastOpened()["read"]["largeData"].value("state", ""), "unreadable");
    EXPECT_TRUE(backendControl("/control/kw/shares")["shares"].empty());
}

// The open platform failing: the friends cannot load, or the share cannot be stored. KW says so,
// keeps "发送" off or the share unsent, and the person can still cancel.
TEST_F(KWCounterpartTest, APlatformThatFailsLeavesTheShareUnsentAndCancellable)
{
    // Makes the friends request fail once with status 500; the reply's "ok" confirms the fault
    // took.
    ASSERT_TRUE(backendControl("/control/faults",
        nlohmann::json { { "path", "/kwapp/friends" }, { "service", "kwOpen" }, { "status", 500 }, { "body", "{}" },
            { "times", 1 } })
                    .value("ok", false));
    open(shareAddress(0));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("无法加载好友：服务器错误 500"); }))
        << kw->shownTexts();
    // With no friends loaded, no friend appears, yet "取消" still answers error -4.
    EXPECT_FALSE(kw->showsText("李春花"));
    tapWhenQuiet(*kw, "取消");
    EXPECT_EQ(awaitAnswer(), std::string(kScheme) + "://response_from_kw?error=-4&error_description=55So5oi35Y+W5raI");

    // The share store fails once with 503; the screen shows the error text from the body, and
    // nothing is stored.
    ASSERT_TRUE(backendControl("/control/faults",
        nlohmann::json { { "path", "/kwapp/shares" }, { "service", "kwOpen" }, { "status", 503 },
            { "body", R"({"ok":false,"error":"busy"})" }, { "times", 1 } })
                    .value("ok", false));
    open(shareAddress(0));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("李春花"); })) << kw->shownTexts();
    tapWhenQuiet(*kw, "李春花");
    tapWhenQuiet(*kw, "发送");
    ASSERT_TRUE(runUntil([&] { return kw->showsText("发送失败：busy"); })) << kw->shownTexts();
    EXPECT_TRUE(backendControl("/control/kw/shares")["shares"].empty());
    // Sent again, it goes.
    tapWhenQuiet(*kw, "发送");
    ASSERT_TRUE(runUntil([&] { return kw->showsText("返回禾岭通"); })) << kw->shownTexts();
    EXPECT_EQ(backendControl("/control/kw/shares")["shares"].size(), 1u);
}

// KW ended while its friends are still loading: the late answer finds no page and does nothing.
TEST_F(KWCounterpartTest, AnAnswerArrivingAfterKWEndedDoesNothing)
{
    // A held fault keeps the friends request waiting until it is released; its id addresses that
    // hold.
    const auto fault = backendControl("/control/faults",
        nlohmann::json { { "path", "/kwapp/friends" }, { "service", "kwOpen" }, { "hold", true } });
    ASSERT_TRUE(fault.value("ok", false)) << fault.dump();
    const auto id = std::to_string(fault.value("id", 0));
    open(shareAddress(0));
    // Waits until the loading text shows and exactly one request is held, so KW is ended mid-load.
    ASSERT_TRUE(runUntil([&] {
        return kw->showsText("正在加载好友…")
            && backendControl("/control/faults/" + id + "/hold").value("waiting", 0) == 1;
    }));
    phone->terminateApplication(counterparts::KWBundleIdentifier);
    ASSERT_TRUE(backendControl("/control/faults/" + id + "/release", nlohmann::json::object()).value("ok", false));
    // The held request has been answered once waiting drops to zero.
    ASSERT_TRUE(runUntil([&] { return backendControl("/control/faults/" + id + "/hold").value("waiting", 1) == 0; }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    // The late answer changed nothing: KW logged no answer and the recorder was never opened.
    EXPECT_TRUE(lastOpened()["answer"].is_null());
    EXPECT_TRUE(answers->openedURLs.empty());
}

TEST_F(KWCounterpartTest, AnOrchardPostLeadsOrchardsFeed)
{
    // shareType 1: the Orchard post screen, which shows no friend list.
    open(shareAddress(1));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("分享到果园"); })) << kw->shownTexts();
    EXPECT_FALSE(kw->showsText("李春花"));
    tapWhenQuiet(*kw, "发表");
    ASSERT_TRUE(runUntil([&] { return kw->showsText("返回禾岭通"); })) << kw->shownTexts();
    tapWhenQuiet(*kw, "返回禾岭通");
    EXPECT_EQ(awaitAnswer(), std::string(kScheme) + "://response_from_kw?error=0");

    // Orchard is launched through the control API; its feed must lead with the posted title and
    // its source.
    ASSERT_EQ(post("/api/app",
                  { { "action", "launch" }, { "bundleIdentifier", counterparts::OrchardBundleIdentifier } })
                  .status,
        200);
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText(kTitle); })) << orchard->shownTexts();
    EXPECT_TRUE(orchard->showsText("来自 禾岭通"));
}

TEST_F(KWCounterpartTest, TheControlApiSwitchesInstallationProfileAndNextAnswer)
{
    auto log = kwLog();
    // Default state: KW installed with profile "full", and both the V2 and Orchard API schemes
    // open.
    EXPECT_TRUE(log.value("installed", false));
    EXPECT_EQ(log.value("profile", ""), "full");
    EXPECT_TRUE(canOpen("mkwopensdkapiV2://"));
    EXPECT_TRUE(canOpen("morchardopensdkapi://"));

    const struct {
        const char* name;
        nlohmann::json body;
        // For each setting, which of the three KW schemes canOpenURL accepts afterwards.
        bool mkw, mkwapi, v2;
    } profiles[] = {
        { "basic", { { "profile", "basic" } }, true, true, false },
        { "old", { { "profile", "old" } }, true, false, false },
        { "full", { { "profile", "full" } }, true, true, true },
        { "deleted", { { "installed", false } }, false, false, false },
        { "installed again", { { "installed", true } }, true, true, true },
    };
    for (const auto& c : profiles) {
        SCOPED_TRACE(c.name);
        const auto reply = post("/api/counterparts/kw", c.body);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(canOpen("mkw://"), c.mkw);
        EXPECT_EQ(canOpen("mkwapi://"), c.mkwapi);
        EXPECT_EQ(canOpen("mkwopensdkapiV2://"), c.v2);
    }
    // Orchard's "old" profile leaves only its older scheme.
    ASSERT_EQ(post("/api/counterparts/orchard", { { "profile", "old" } }).status, 200);
    EXPECT_TRUE(canOpen("morchardopensdk://"));
    EXPECT_FALSE(canOpen("morchardopensdkapi://"));

    const struct {
        const char* name;
        nlohmann::json body;
    } refusals[] = {
        { "unknown profile", { { "profile", "newest" } } },
        { "profile a number", { { "profile", 3 } } },
        { "nextAnswer a number", { { "nextAnswer", 5 } } },
        { "nextAnswer without url", { { "nextAnswer", { { "times", 2 } } } } },
        { "times zero", { { "nextAnswer", { { "url", "x://y" }, { "times", 0 } } } } },
        { "unknown key", { { "color", "blue" } } },
    };
    // Each refused body answers 400 and leaves the profile as "full".
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto reply = post("/api/counterparts/kw", c.body);
        EXPECT_EQ(reply.status, 400) << reply.body;
        EXPECT_EQ(kwLog().value("profile", ""), "full");
    }

    const std::string scripted = std::string(kScheme) + "://response_from_kw?error=-7";
    // Without "times", the scripted answer is used once: it replaces cancel's usual error -4, and
    // afterwards nextAnswer reads null.
    ASSERT_EQ(post("/api/counterparts/kw", { { "nextAnswer", { { "url", scripted } } } }).status, 200);
    open(shareAddress(0));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("取消"); }));
    tapWhenQuiet(*kw, "取消");
    EXPECT_EQ(awaitAnswer(), scripted);
    EXPECT_TRUE(kwLog()["nextAnswer"].is_null());
}

TEST_F(KWCounterpartTest, AnyOtherAddressIsRecordedOnAPlainScreen)
{
    // An address for another host, another share path and a 1 MiB plain address must each be
    // logged whole with no read.
    for (const std::string& address : std::vector<std::string> { "mkwOpensdkSSoLogin://elsewhere/app?x=1",
             "mkwapi://share/elsewhere?a=b", "mkw://" + std::string(1024 * 1024, 'a') }) {
        // Only the first 40 characters go into the trace, so the 1 MiB address does not flood the
        // output.
        SCOPED_TRACE(address.substr(0, 40));
        open(address);
        ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("收到的请求"); })) << kw->shownTexts();
        EXPECT_EQ(lastOpened().value("url", ""), address);
        EXPECT_TRUE(lastOpened()["read"].is_null());
        // "返回" must bring back KW's home before the next address opens.
        tapWhenQuiet(*kw, "返回");
        ASSERT_TRUE(runUntil([&] { return kw->showsText("已登记的应用"); }));
    }
}

} // namespace sim::testing
