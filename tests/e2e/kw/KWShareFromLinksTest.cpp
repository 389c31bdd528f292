// Sharing to KW end to end: the promoter application signed in through its login screen against
// fieldlark-backend, KW and Orchard installed beside it as the simulator installs them, all driven
// by taps on the virtual clock. What travels is checked on every side: the share address and large
// data as KW read them with its own code, what KW shows, what the open platform stored, KW's answer
// as the library handed it to the application, and the library's reports on the back-end.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include <algorithm>
#include <string_view>

#include "counterparts/orchard/OrchardApplication.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "platform/device/UIPasteboard.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiObject.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/support/KWOnPhone.h"

namespace {

using fieldlark::test::b64;

constexpr char kLinksTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kLinksDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";
constexpr long kOrchardTile = 3;
constexpr long kFriendTile = 4;

class KWShareFromLinksTest : public fieldlark::test::RetailerPagesTest {
protected:
    void SetUp() override
    {
        RetailerPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        fieldlark::test::mapKWLibraryHosts(ports_.kwOpen);
        inApp([log = calls] {
            KWApiInterface::setCallObserverForTesting([log](std::string_view call) { log->emplace_back(call); });
        });
        ASSERT_TRUE(control("DELETE", "/control/kw/reports").value("ok", false));
        links = openLinks();
        ASSERT_TRUE(links);
        link = links->phoneLinkLab()->text();
        ASSERT_FALSE(link.empty());
        logo = platform::UIImagePNGRepresentation(platform::UIImage::imageNamed("share_logo")).value_or("");
        ASSERT_FALSE(logo.empty());
    }

    void TearDown() override
    {
        links.reset();
        RetailerPagesTest::TearDown();
    }

    void tapTile(long tag) { ASSERT_TRUE(driver->tap(tile(links, true, tag))) << driver->lastError(); }

    // The reports of `kind` the back-end holds, once one satisfies `wanted`; the test fails
    // when none ever does.
    nlohmann::json awaitReport(const std::string& kind, const std::function<bool(const nlohmann::json&)>& wanted)
    {
        nlohmann::json found;
        const bool arrived = runUntil([&] {
            const auto reports = control("GET", "/control/kw/reports?kind=" + kind);
            for (const auto& report : reports["reports"])
                if (wanted(report["fields"])) {
                    found = report["fields"];
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(arrived) << kind << ": " << control("GET", "/control/kw/reports").dump();
        return found;
    }
    // The speed report of the share check with `detail` ("share_type=0" or "share_type=4").
    nlohmann::json awaitShareCheck(const std::string& shareType)
    {
        return awaitReport("speed", [&](const nlohmann::json& fields) {
            return fields["data"].value("cmd", "") == "SHARE_CHECK_SDK"
                && fields["data"].value("share_type", "") == shareType;
        });
    }
    bool heardCall(const std::string& call) const
    {
        return std::find(calls->begin(), calls->end(), call) != calls->end();
    }
    nlohmann::json storedShares() const { return control("GET", "/control/kw/shares")["shares"]; }

    std::shared_ptr<LinkTableVC> links;
    std::string link;
    std::string logo;
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

} // namespace

TEST_F(KWShareFromLinksTest, AFriendShareIsReadSentToLiChunhuaAndAnsweredBackToTheApplication)
{
    tapTile(kFriendTile);
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("李春花"); })) << kw->shownTexts();
    for (const auto& text : { std::string("发送给好友"), std::string("禾岭通"), std::string(kLinksTitle),
             std::string(kLinksDescription), link })
        EXPECT_TRUE(kw->showsText(text)) << text << ": " << kw->shownTexts();
    // The preview KW shows is the PNG of "share_logo", beside the application's icon.
    const auto shownLogo = platform::UIImage::imageWithData(logo);
    ASSERT_TRUE(shownLogo);
    const auto pictures = kw->shownPictures();
    EXPECT_GE(pictures.size(), 2u);
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [&](const auto& picture) {
        return picture->size().width == shownLogo->size().width && picture->size().height == shownLogo->size().height;
    }));

    // What KW read, with its own decoder.
    ASSERT_EQ(kwShares().size(), 1u);
    const auto opened = kwShares().back();
    EXPECT_EQ(opened.value("source", ""), FieldlarkApplication::bundleIdentifier);
    const auto& read = opened["read"];
    const auto& query = read["query"];
    const struct {
        const char* key;
        std::string value;
    } raw[] = {
        { "src_type", "app" },
        { "version", "1" },
        { "file_type", "news" },
        { "callback_type", "scheme" },
        { "callback_name", "KW41DADE0B" },
        { "objectlocation", "pasteboard" },
        { "shareType", "0" },
        { "generalpastboard", "1" },
        { "cflag", "0" },
        { "title", b64(kLinksTitle) },
        { "description", b64(kLinksDescription) },
        { "url", b64(link) },
        { "thirdAppDisplayName", b64("禾岭通") },
    };
    for (const auto& r : raw) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(query.value(r.key, "(absent)"), r.value);
    }
    EXPECT_EQ(read.value("title", ""), kLinksTitle);
    EXPECT_EQ(read.value("description", ""), kLinksDescription);
    EXPECT_EQ(read.value("url", ""), link);
    EXPECT_EQ(read.value("thirdAppDisplayName", ""), "禾岭通");
    EXPECT_TRUE(read["problems"].empty()) << read.dump();
    EXPECT_EQ(read["largeData"].value("board", ""), "general");
    EXPECT_EQ(read["largeData"].value("state", ""), "read");
    EXPECT_EQ(read["largeData"]["sizes"], (nlohmann::json { { "previewimagedata", logo.size() } }));
    EXPECT_EQ(read["sender"].value("displayName", ""), "禾岭通");

    ASSERT_NO_FATAL_FAILURE(kwAnswers({ "李春花", "发送", "返回禾岭通" }));
    EXPECT_EQ(kwShares().back()["answer"].value("url", ""), "KW41DADE0B://response_from_kw?error=0");
    EXPECT_EQ(takeAlert(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return heardCall("onResp: 2 0"); }));
    EXPECT_TRUE(heardCall("sendReq:"));

    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].value("route", ""), "app");
    EXPECT_EQ(shares[0].value("target", ""), "friend");
    EXPECT_EQ(shares[0].value("friend", 0), 10002);
    EXPECT_EQ(shares[0].value("cflag", -1), 0);
    EXPECT_EQ(shares[0].value("sender", ""), "KW41DADE0B");
    EXPECT_EQ(shares[0].value("title", ""), kLinksTitle);
    EXPECT_EQ(shares[0].value("url", ""), link);
    EXPECT_EQ(shares[0].value("previewBytes", 0u), logo.size());

    const auto check = awaitShareCheck("0");
    EXPECT_EQ(check["data"].value("result", ""), "0");
    EXPECT_EQ(check["data"].value("code", ""), "0");
    const auto shareReport = awaitReport("share", [](const nlohmann::json& fields) {
        return fields.value("act_type", "") == "3" && fields.value("report_type", "") == "10";
    });
    EXPECT_EQ(shareReport.value("type", ""), "1");
    EXPECT_EQ(shareReport.value("call_source", ""), "1");
    EXPECT_EQ(shareReport.value("result", ""), "0");
}

TEST_F(KWShareFromLinksTest, CancelInKWAnswersMinusFourAndTheCopiedLinkMakesWayForTheLargeData)
{
    const auto general = platform::UIPasteboard::generalPasteboardOnDevice(*phone->device());
    ASSERT_TRUE(driver->tap(copyButton(links, true))) << driver->lastError();
    ASSERT_EQ(general->string(), link);
    tapTile(kFriendTile);
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("发送给好友"); })) << kw->shownTexts();
    // The large data went to the general pasteboard in the link's place.
    EXPECT_NE(general->string(), link);
    EXPECT_TRUE(general->dataForPasteboardType("com.zodoruz.mkw.api.apiLargeData"));

    ASSERT_NO_FATAL_FAILURE(kwAnswers({ "取消" }));
    const auto answer = kwShares().back()["answer"];
    EXPECT_EQ(answer.value("error", 0), -4);
    EXPECT_EQ(answer.value("url", ""), "KW41DADE0B://response_from_kw?error=-4&error_description=" + b64("用户取消"));
    ASSERT_TRUE(runUntil([&] { return heardCall("onResp: 2 -4"); }));
    EXPECT_EQ(takeAlert(), std::nullopt);
    EXPECT_TRUE(storedShares().empty());
    EXPECT_NE(general->string(), link) << "the copied link does not come back";
}

TEST_F(KWShareFromLinksTest, AnOrchardPostComesFirstInOrchardsFeed)
{
    tapTile(kOrchardTile);
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("分享到果园"); })) << kw->shownTexts();
    EXPECT_TRUE(kw->showsText(kLinksTitle));
    EXPECT_EQ(kwShares().back()["read"].value("shareType", -1), 1);
    ASSERT_NO_FATAL_FAILURE(kwAnswers({ "发表", "返回禾岭通" }));
    ASSERT_TRUE(runUntil([&] { return heardCall("onResp: 2 0"); }));
    EXPECT_TRUE(heardCall("SendReqToOrchard:"));
    const auto shares = storedShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].value("target", ""), "orchard");
    EXPECT_EQ(shares[0].value("route", ""), "app");

    // Orchard's feed, newest first, leads with the post.
    ASSERT_TRUE(phone->launchApplication(counterparts::OrchardBundleIdentifier));
    ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText("果园动态"); }));
    ASSERT_TRUE(runUntil([&] { return orchard->showsText(kLinksTitle); })) << orchard->shownTexts();
    const auto feed = client(ports_.kwOpen)->Get("/kwapp/orchard/feed?uin=10001");
    ASSERT_TRUE(feed);
    const auto posts = nlohmann::json::parse(feed->body, nullptr, false)["posts"];
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts[0].value("title", ""), kLinksTitle);

    const auto check = awaitShareCheck("4");
    EXPECT_EQ(check["data"].value("result", ""), "0");
}

// What KW's profile on the phone lets through: a KW without Orchard's scheme sends the Orchard
// share to the web share (after its own share report), a KW that only opens "mkw" sends news to
// the web share, and without KW the web share is all there is. With no KW browser on the phone the
// web share's page opens in the system browser (Orchard's on its own page); no alert shows and KW
// never comes to the front.
TEST_F(KWShareFromLinksTest, EachProfileTakesItsRouteAndTheScreenShowsWhatCameBack)
{
    const struct {
        const char* name;
        const char* profile; // empty: KW is removed
        long tile;
        bool orchardReport;
    } cases[] = {
        { "basic, Orchard", "basic", kOrchardTile, true },
        { "basic, friend", "basic", kFriendTile, false },
        { "old, friend", "old", kFriendTile, false },
        { "old, Orchard", "old", kOrchardTile, false },
        { "not installed, friend", "", kFriendTile, false },
        { "not installed, Orchard", "", kOrchardTile, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.profile)
            ASSERT_EQ(kw->record().configure({ { "profile", c.profile } }), std::nullopt);
        else
            ASSERT_TRUE(phone->deleteApplication(counterparts::KWBundleIdentifier).hasValue());
        const auto before = kwShares().size();
        const auto browserBefore = phone->systemURLRequests(platform::SystemHandler::Browser).size();
        tapTile(c.tile);
        if (std::string_view(c.name) == "basic, friend") {
            // "basic" still takes a friend share.
            ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kwShares().size() == before + 1; }));
            ASSERT_NO_FATAL_FAILURE(kwAnswers({ "取消" }));
            EXPECT_EQ(takeAlert(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(runUntil(
            [&] { return phone->systemURLRequests(platform::SystemHandler::Browser).size() == browserBefore + 1; }));
        const auto page = phone->systemURLRequests(platform::SystemHandler::Browser).back().URL;
        EXPECT_TRUE(page.starts_with(c.tile == kOrchardTile ? "http://kwopenapi.fieldlark.test/api/check2?"
                                                            : "http://kwopenapi.fieldlark.test/api/check?"))
            << page;
        EXPECT_EQ(takeAlert(), std::nullopt);
        EXPECT_EQ(kwShares().size(), before);
        EXPECT_EQ(phone->frontApplicationIdentifier(),
            std::optional<std::string>(FieldlarkApplication::bundleIdentifier));
        if (c.orchardReport) {
            const auto report = awaitReport("share", [](const nlohmann::json& fields) {
                return fields.value("act_type", "") == "3" && fields.value("report_type", "") == "11";
            });
            EXPECT_EQ(report.value("call_source", ""), "2");
            EXPECT_EQ(report.value("type", ""), "1");
        }
    }
}

// Shares the screens cannot make, sent by the application's library as another caller would: a
// text object to an "old" KW, and the favourites flag 8 on a "basic" KW that lacks the data line.
// The flag 8 also from the links screen, through its navigation context: it shows no alert and KW stays
// behind.
TEST_F(KWShareFromLinksTest, ATextObjectToAnOldKWAndTheFavouritesFlagOnABasicOneAreRefused)
{
    ASSERT_EQ(kw->record().configure({ { "profile", "old" } }), std::nullopt);
    inApp([] {
        EXPECT_EQ(KWApiInterface::sendReq(SendMessageToKWReq::reqWithContent(KWApiTextObject::objectWithText("你好"))),
            2);
    });
    ASSERT_EQ(kw->record().configure({ { "profile", "basic" } }), std::nullopt);
    inApp([&] {
        auto news = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString(link), std::string(kLinksTitle),
            std::string(kLinksDescription), logo);
        news->setCflag(8);
        EXPECT_EQ(KWApiInterface::sendReq(SendMessageToKWReq::reqWithContent(news)), 8);
        links->currentNavContext()["kKWAPICtrlFlagFavorites"] = 8;
    });
    tapTile(kFriendTile);
    EXPECT_EQ(takeAlert(), std::nullopt);
    EXPECT_TRUE(kwShares().empty());
    EXPECT_EQ(phone->frontApplicationIdentifier(), std::optional<std::string>(FieldlarkApplication::bundleIdentifier));
}

namespace {

class OnlineStatusDelegate : public KWApiInterfaceDelegate {
public:
    void isOnlineResponse(const nlohmann::json& response) override { answers.push_back(response); }
    std::vector<nlohmann::json> answers;
};

} // namespace

TEST_F(KWShareFromLinksTest, TheOnlineStatusOfTwoNumbersComesFromThePresenceService)
{
    ASSERT_TRUE(control("POST", "/control/kw/online", { { "uin", 10002 }, { "online", true } }).value("ok", false));
    ASSERT_TRUE(control("POST", "/control/kw/online", { { "uin", 10003 }, { "online", false } }).value("ok", false));
    const auto delegate = std::make_shared<OnlineStatusDelegate>();
    inApp([&] { KWApiInterface::getKWUinOnlineStatues({ "10002", "10003" }, delegate); });
    ASSERT_TRUE(runUntil([&] { return !delegate->answers.empty(); }));
    EXPECT_EQ(delegate->answers[0], (nlohmann::json { { "10002", "YES" }, { "10003", "NO" } }));
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_EQ(delegate->answers.size(), 1u);
}
