// Sharing to Natter end to end: the promoter application signed in through its login screen
// against fieldlark-backend, Natter installed beside it as the simulator installs it, both driven
// by taps on the virtual clock. What travels is checked on both sides: the record the library
// leaves (as Natter read it), what Natter shows and keeps, and what comes back.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include "counterparts/natter/NatterForms.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "natter/NTApi.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UIScrollView.h"

using fieldlark::test::finishedRequests;

namespace {

// Title and description the share record has to carry; the first test compares them with the
// record's "title" and "description" fields and with Natter's screen, so they must match what the
// links screen hands the library character for character.
constexpr char kShareTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kShareDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";

// Builds on RetailerPagesTest, whose phone already has the promoter application signed in, and
// adds the Natter counterpart so each test can read what Natter was opened with, what it shows and
// what it keeps.
class NatterShareTest : public fieldlark::test::RetailerPagesTest {
protected:
    void SetUp() override
    {
        RetailerPagesTest::SetUp();
        // A fatal failure in the base setup can leave no usable phone, so Natter is not installed
        // on it.
        if (HasFatalFailure())
            return;
        // Natter goes on the same phone as the promoter application; tests that remove it later do
        // so through phone->deleteApplication while this pointer stays set.
        natter = std::make_unique<NatterOnPhone>(*phone);
    }

    // Taps the phone panel's share tile `tag` (1 moments, 2 chat).
    void tapTile(const std::shared_ptr<LinkTableVC>& screen, long tag)
    {
        // The scroll is reset and layout settled before the lookup, so repeated calls within one
        // test start from the same screen state.
        screen->backgroundSV()->setContentOffset({ 0, 0 });
        driver->settle();
        // The tile is found in two steps, first the share area by its tag on the phone link view
        // and then `tag` inside that area only.
        const auto area = screen->phoneLinkView()->viewWithTag(LinkTableVC::phoneShareAreaTag);
        ASSERT_TRUE(area);
        // The driver's last error is streamed so a failed tap says why.
        ASSERT_TRUE(driver->tap(area->viewWithTag(tag))) << driver->lastError();
    }

    // Most recent entry of Natter's "opened" list, or a null JSON value when Natter has never been
    // opened.
    nlohmann::json lastOpened() const
    {
        const auto opened = natter->describe()["opened"];
        // The empty() check keeps back() from being called on an empty array.
        return opened.empty() ? nlohmann::json() : opened.back();
    }

    // General pasteboard of the phone's device, where the record and the answer travel from 7
    // upward.
    std::shared_ptr<platform::UIPasteboard> general() const
    {
        return platform::UIPasteboard::generalPasteboardOnDevice(*phone->device());
    }
    // Natter's named boards, which carry the record below 7.
    std::shared_ptr<platform::UIPasteboard> named(const char* name) const
    {
        return platform::UIPasteboard::pasteboardWithNameOnDevice(*phone->device(), name, true);
    }

    // Terminating before launching makes the application start afresh, so what it shows afterwards
    // has to come from what it stored.
    void relaunch(const std::string& bundleIdentifier)
    {
        phone->terminateApplication(bundleIdentifier);
        ASSERT_TRUE(phone->launchApplication(bundleIdentifier));
        driver->settle();
    }

    std::unique_ptr<NatterOnPhone> natter;
};

std::string natterBytes(const nlohmann::json& view)
{
    // Decodes the "base64" field of a byte view as Natter reports it; a missing field or
    // undecodable text gives an empty string.
    return platform::NSData::dataWithBase64EncodedString(view.value("base64", "")).value_or("");
}

} // namespace

TEST_F(NatterShareTest, MomentsFromTheLinksScreenTravelAsTheRecordAndComeBackAsOneSuccess)
{
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    // The link must be non-empty because the record's "mediaUrl", Natter's screen and the kept
    // message are all compared with it.
    const std::string link = screen->phoneShareURL().value_or("");
    ASSERT_FALSE(link.empty());
    tapTile(screen, 1);

    // Natter counts as having received the share only once it is in front and shows its moments
    // screen.
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("分享到动态圈"); }));
    for (const std::string& text : { std::string(kShareTitle), std::string(kShareDescription), link })
        EXPECT_TRUE(natter->showsText(text)) << text;
    const auto opened = lastOpened();
    // The library opens Natter at the "sendreq" path of its scheme with an empty query, from the
    // promoter application's bundle identifier, and hands the record over as binary.
    EXPECT_EQ(opened.value("url", ""), "natter://app/nt5f3a9c0e1b7d2468/sendreq/?");
    EXPECT_EQ(opened.value("source", ""), "com.test.fieldlarkmgr");
    EXPECT_EQ(opened.value("contentFormat", ""), "binary");
    // A copy, so erasing "thumbData" below leaves `opened` untouched.
    auto record = opened["record"];
    ASSERT_TRUE(record.is_object()) << opened.dump();
    const auto thumb = natterBytes(record["thumbData"]);
    // The thumbnail is bytes and is checked on its own; every other field is compared as a string,
    // numbers included, for example "1010" and "1".
    record.erase("thumbData");
    EXPECT_EQ(record,
        (nlohmann::json { { "command", "1010" }, { "returnFromApp", "0" }, { "result", "1" }, { "sdkver", "1.5" },
            { "scene", "1" }, { "objectType", "5" }, { "mediaUrl", link }, { "title", kShareTitle },
            { "description", kShareDescription } }));
    ASSERT_FALSE(thumb.empty());
    // The thumbnail is at most 32768 bytes, begins with the JPEG start marker FF D8 and decodes to
    // a bitmap.
    EXPECT_LE(thumb.size(), 32768u);
    EXPECT_EQ(thumb.substr(0, 2), "\xFF\xD8") << "a JPEG";
    EXPECT_TRUE(platform::UIImageBitmap(platform::UIImage::imageWithData(thumb)));
    EXPECT_EQ(general()->dataForPasteboardType("content"), std::string()) << "Natter consumed the record";

    // Exactly one success alert: the second takeAlert shows it was not raised twice.
    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
    EXPECT_EQ(takeAlert(), std::nullopt);
    EXPECT_EQ(general()->dataForPasteboardType("content"), std::string()) << "the library consumed the answer";
    // A success answer carries result 0; the default 99 tells a missing result apart.
    EXPECT_EQ(lastOpened()["answer"].value("result", 99), 0);

    // Natter keeps it under its moments, from the application's registered name, across launches.
    const auto messages = natter->describe()["messages"];
    // The kept message stores its scene as the number 1, where the record carried the string "1".
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].value("link", ""), link);
    EXPECT_EQ(messages[0].value("sender", ""), "禾岭通");
    EXPECT_EQ(messages[0].value("scene", -1), 1);
    // Relaunching Natter checks that the message and its sender line were stored and not only held
    // on screen.
    relaunch(counterparts::NatterBundleIdentifier);
    EXPECT_TRUE(natter->showsText(link));
    EXPECT_TRUE(natter->showsText("来自 禾岭通"));
    EXPECT_EQ(natter->describe()["messages"].size(), 1u);
}

TEST_F(NatterShareTest, CancelChatAndADeletedNatter)
{
    const auto screen = openLinks();
    ASSERT_TRUE(screen);

    // The share screen has no back chevron: leaving it without "发送" or "取消" would leave the
    // application waiting for an answer that never comes.
    tapTile(screen, 1);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("分享到动态圈"); }));
    EXPECT_FALSE(natter->showsBackButton());
    natterAnswers(*natter, "取消");
    EXPECT_EQ(takeAlert(), std::nullopt);
    // Cancelling shows no alert and the answer carries result -2.
    EXPECT_EQ(lastOpened()["answer"].value("result", 99), -2);

    // Tile 2 shares to a chat, which the record marks as scene "0".
    tapTile(screen, 2);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("发送给朋友"); }));
    EXPECT_EQ(lastOpened()["record"].value("scene", ""), "0");
    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), std::nullopt) << "a chat's success shows nothing";
    // The cancelled moments share kept nothing, so this one message is the chat share.
    EXPECT_EQ(natter->describe()["messages"].size(), 1u);

    // Deleted: the call fails, nothing is opened, and the record is on the general pasteboard all
    // the same.
    ASSERT_TRUE(phone->deleteApplication(counterparts::NatterBundleIdentifier).hasValue());
    // Counted before the tap to show that the tap after deletion opens nothing.
    const auto openedBefore = natter->describe()["opened"].size();
    tapTile(screen, 1);
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("error", "调用失败")));
    EXPECT_EQ(natter->describe()["opened"].size(), openedBefore);
    // The record left on the general pasteboard is still a property list keyed by the
    // application's Natter AppID with command "1010", though no Natter read it.
    const auto left = NatterApiUtil::propertyListFromData(general()->dataForPasteboardType("content"));
    ASSERT_TRUE(left && left->contains(ServiceConfig::natterAppID));
    EXPECT_EQ((*left)[ServiceConfig::natterAppID].value("command", ""), "1010");
}

TEST_F(NatterShareTest, FromSevenSharingReplacesTheCopiedLink)
{
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    screen->backgroundSV()->setContentOffset({ 0, 0 });
    driver->settle();
    // The copy tile puts the link on the general pasteboard as text, which the assertion below
    // requires before sharing.
    ASSERT_TRUE(driver->tap(screen->phoneLinkView()->viewWithTag(LinkTableVC::phoneCopyTag))) << driver->lastError();
    ASSERT_TRUE(general()->string());
    tapTile(screen, 2);
    // From 7 the record is written to the general pasteboard, and the copied text does not survive
    // it.
    EXPECT_EQ(general()->string(), std::nullopt) << "the copied link goes with the record";
    // Natter is answered so the share completes before teardown.
    natterAnswers(*natter, "发送");
}

TEST_F(NatterShareTest, TheConversationAccountGoesWithTheNextShareAndComesBackWithTheAnswer)
{
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    // A command "2000" record carrying an account, put on the general pasteboard under the AppID
    // and read when the application is opened at its Natter scheme, leaves "conv-1" pending for
    // the next share.
    const auto record = nlohmann::json { { ServiceConfig::natterAppID,
        { { "command", "2000" }, { "account", "conv-1" }, { "sdkver", "1.5" } } } };
    general()->setData(platform::NSPropertyListSerialization::dataWithPropertyList(record,
                           platform::NSPropertyListBinaryFormat_v1_0)
                           .value(),
        "content");
    ASSERT_TRUE(
        phone->openURL(platform::NSURL::URLWithString(std::string(ServiceConfig::natterAppID) + "://platformId=natter"),
            std::nullopt));
    driver->settle();

    tapTile(screen, 2);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront(); }));
    EXPECT_EQ(lastOpened()["record"].value("account", ""), "conv-1");
    natterAnswers(*natter, "发送");
    // Natter's answer carries the account back inside its record.
    EXPECT_EQ(lastOpened()["answer"]["record"].value("account", ""), "conv-1");

    // The answer's account becomes the pending one again, as every record read does: the next
    // share goes to that conversation too. Natter's cancel answer carries it back once more; an
    // answer without one ends it.
    tapTile(screen, 2);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront(); }));
    EXPECT_EQ(lastOpened()["record"].value("account", ""), "conv-1");
    // The next answer is replaced by a cancel record without an account, so after it the pending
    // account is gone; configure returns nullopt when it accepts the setting.
    ASSERT_EQ(natter->record().configure({ { "nextAnswer",
                  { { "record", { { "command", "2020" }, { "returnFromApp", "1" }, { "result", "-2" } } } } } }),
        std::nullopt);
    natterAnswers(*natter, "取消");
    tapTile(screen, 2);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront(); }));
    // With no pending account the record has no "account" key at all.
    EXPECT_FALSE(lastOpened()["record"].contains("account"));
    natterAnswers(*natter, "取消");
}

TEST_F(NatterShareTest, NattersHomeListsTheRegisteredApplicationAndARelaunchRenewsItsLastLaunch)
{
    ASSERT_TRUE(phone->launchApplication(counterparts::NatterBundleIdentifier));
    ASSERT_TRUE(runUntil([&] { return natter->showsText("已登记的应用"); }));
    EXPECT_TRUE(natter->showsText("禾岭通"));
    EXPECT_TRUE(natter->showsText(std::string("AppID：") + ServiceConfig::natterAppID));
    EXPECT_TRUE(natter->showsText("简介：禾岭通"));
    // Natter keeps one entry per registered AppID; its icon decodes to a bitmap 114 pixels wide.
    auto entry = natter->describe()["registered"][ServiceConfig::natterAppID];
    const auto icon = platform::UIImageBitmap(platform::UIImage::imageWithData(natterBytes(entry["appIcon"])));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 114);
    const auto first = entry.value("firstLaunchTime", "");
    ASSERT_FALSE(first.empty());

    // Sixty virtual seconds pass before the promoter application is relaunched, and Natter is
    // relaunched after it to read the renewed entry.
    platform::RunLoop::main().advance(60);
    relaunch(FieldlarkApplication::bundleIdentifier);
    relaunch(counterparts::NatterBundleIdentifier);
    entry = natter->describe()["registered"][ServiceConfig::natterAppID];
    EXPECT_EQ(entry.value("firstLaunchTime", ""), first);
    // Both times are stored as decimal seconds in text; the first stays and "laststLaunchTime"
    // moves on by exactly the 60 seconds advanced.
    EXPECT_EQ(std::stoll(entry.value("laststLaunchTime", "0")), std::stoll(first) + 60);
}

TEST_F(NatterShareTest, TheProbesSeeNatterAndItsVersion)
{
    // The probes run inside the promoter application; with Natter installed but never run,
    // getSDKVersion reports "1.0".
    inApp([] {
        EXPECT_TRUE(NTApi::isNTAppInstalled());
        EXPECT_TRUE(NTApi::isNTAppSupportApi());
        EXPECT_EQ(NTApi::getApiVersion(), "1.5");
        EXPECT_EQ(NatterApiUtil::getSDKVersion(), "1.0") << "Natter has not run yet";
    });
    ASSERT_TRUE(phone->launchApplication(counterparts::NatterBundleIdentifier));
    driver->settle();
    // Once Natter has launched, getSDKVersion reports Natter's "1.5".
    inApp([] { EXPECT_EQ(NatterApiUtil::getSDKVersion(), "1.5"); });
    ASSERT_TRUE(phone->deleteApplication(counterparts::NatterBundleIdentifier).hasValue());
    // The "natter_sdk_infomation" board is removed along with the deletion; with both gone every
    // probe reports no Natter and getSDKVersion returns empty.
    platform::UIPasteboard::removePasteboardWithNameOnDevice(*phone->device(), "natter_sdk_infomation");
    inApp([] {
        EXPECT_FALSE(NTApi::isNTAppInstalled());
        EXPECT_FALSE(NTApi::isNTAppSupportApi());
        EXPECT_EQ(NatterApiUtil::getSDKVersion(), "");
    });
}

// Below 7 the records travel on Natter's named boards and the copied link stays.
class NatterShareBelowSevenTest : public NatterShareTest {
protected:
    // Reporting 6.1.3 as the system version puts every test of this class on the below-7 path.
    std::string systemVersion() const override { return "6.1.3"; }
};

TEST_F(NatterShareBelowSevenTest, TheNamedBoardsCarryTheShareAndItsAnswer)
{
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    // Another application's entry under "ntother" is placed on "natter_data" first, to check that
    // the library keeps it when it writes its own.
    named("natter_data")
        ->setData(platform::NSPropertyListSerialization::dataWithPropertyList({ { "ntother",
                                                                                  { { "command", "2020" } } } },
                      platform::NSPropertyListBinaryFormat_v1_0)
                      .value(),
            "content");
    // What the person copied before sharing.
    screen->backgroundSV()->setContentOffset({ 0, 0 });
    driver->settle();
    ASSERT_TRUE(driver->tap(screen->phoneLinkView()->viewWithTag(LinkTableVC::phoneCopyTag))) << driver->lastError();
    const auto copied = general()->string();
    ASSERT_TRUE(copied);
    // The copied text is exactly the link label's text.
    EXPECT_EQ(copied, screen->phoneLinkLab()->text());
    tapTile(screen, 1);
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->showsText("分享到动态圈"); }));
    EXPECT_EQ(general()->string(), copied) << "below 7 the general pasteboard is left alone";
    EXPECT_EQ(lastOpened()["record"].value("command", ""), "1010");
    // Natter saw both AppIDs on the board, the application's own first.
    EXPECT_EQ(lastOpened()["appIDs"], (nlohmann::json { ServiceConfig::natterAppID, "ntother" }))
        << "the other application's entry was kept";
    EXPECT_FALSE(lastOpened()["record"].contains("natter_file")) << "a web page has no file data";

    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
    EXPECT_EQ(general()->string(), copied);
    // After the answer both named boards hold empty content.
    EXPECT_EQ(named("natter_data")->dataForPasteboardType("content"), std::string());
    EXPECT_EQ(named("natter_file")->dataForPasteboardType("content"), std::string());
}

// What Natter leaves in place of its answer (the simulator's "nextAnswer"): nothing crashes, the
// alert follows what the library could read, and a good answer afterwards still shows.
TEST_F(NatterShareTest, HostileAnswersFromNatter)
{
    using counterparts::natter::base64;
    const std::string appID = ServiceConfig::natterAppID;
    const nlohmann::json good
        = { { "command", "2020" }, { "returnFromApp", "1" }, { "result", "0" }, { "sdkver", "1.5" } };
    // Serializes a property list in the given format and base64-encodes it, for a "contentBase64"
    // answer that puts raw bytes on the board in place of a record.
    const auto content = [](const nlohmann::json& plist, platform::NSPropertyListFormat format) {
        return base64(platform::NSPropertyListSerialization::dataWithPropertyList(plist, format).value());
    };
    // A copy of the good answer record with `key` replaced by `value`, or removed when `value` is
    // null (as nullptr gives), wrapped as an answer.
    auto with = [&](const char* key, nlohmann::json value) {
        auto record = good;
        if (value.is_null())
            record.erase(key);
        else
            record[key] = std::move(value);
        return nlohmann::json { { "record", record } };
    };
    // `success` says whether the success alert must follow; any other outcome must show no alert
    // at all, for example "no result" still succeeds while "result -2" does not.
    const struct {
        const char* name;
        nlohmann::json nextAnswer;
        bool success;
    } cases[] = {
        { "bytes that are no property list", { { "contentBase64", base64("no plist") } }, false },
        { "the good record as XML",
            { { "contentBase64", content({ { appID, good } }, platform::NSPropertyListXMLFormat_v1_0) } }, true },
        { "an array root",
            { { "contentBase64", content(nlohmann::json::array({ 1 }), platform::NSPropertyListBinaryFormat_v1_0) } },
            false },
        { "no entry for the AppID",
            { { "contentBase64", content({ { "ntother", good } }, platform::NSPropertyListBinaryFormat_v1_0) } },
            false },
        { "a text entry", { { "record", "2020" } }, false },
        { "command abc", with("command", "abc"), false },
        { "no command", with("command", nullptr), false },
        { "command 1070", with("command", "1070"), false },
        { "result -2", with("result", "-2"), false },
        { "result the number 5", with("result", 5), false },
        { "no result", with("result", nullptr), true },
        { "result as data", with("result", { { "base64", "AA==" } }), true },
        { "account a number", with("account", 7), true },
        { "thumbData a text", with("thumbData", "abc"), true },
        { "1010 with a web page",
            { { "record", { { "command", "1010" }, { "objectType", "5" }, { "mediaUrl", "http://a" } } } }, false },
        { "1010 with an unknown type",
            { { "record", { { "command", "1010" }, { "objectType", "9" }, { "mediaUrl", "http://a" } } } }, false },
    };
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    // Each case sets Natter's next answer, shares to moments and answers; SCOPED_TRACE names the
    // case in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(natter->record().configure({ { "nextAnswer", c.nextAnswer } }), std::nullopt);
        tapTile(screen, 1);
        natterAnswers(*natter, "发送");
        if (c.success)
            EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
        else
            EXPECT_EQ(takeAlert(), std::nullopt);
    }
    // With no answer configured a last share still ends in success, so none of the cases left
    // anything that stops a good answer.
    tapTile(screen, 1);
    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
}
