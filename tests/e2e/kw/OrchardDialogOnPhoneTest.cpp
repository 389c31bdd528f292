// Orchard's dialogs on a test's own phone: an application leaves a dialog's values on a pasteboard
// as the KW library does and opens Orchard's command scheme; Orchard shows the dialog, records the
// person's choice on fieldlark-backend and answers the application's callback scheme with an
// archived response on the general pasteboard, read back here with the library's own reader.

#include <gtest/gtest.h>

#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "tests/e2e/kw/SenderPhoneTest.h"

namespace {

using fieldlark::test::runUntil;

// The sender application's callback scheme; Orchard's answer address starts with it.
constexpr char kScheme[] = "zodoruz1104000001";
// The pasteboard type used when the values go on the general pasteboard; the same string is the
// board segment of the address.
constexpr char kGeneralType[] = "com.zodoruz.zodoruz1104000001";

class OrchardDialogOnPhoneTest : public fieldlark::test::SenderPhoneTest {
protected:
    // The sender phone has no KW installed, and the sender is "com.test.kwdialogs", the source
    // passed to each openURL below.
    OrchardDialogOnPhoneTest()
        : SenderPhoneTest("com.test.kwdialogs", kScheme, WithKW::No)
    {
    }

    // The values as the library leaves them: a keyed archive of the dictionary.
    void leaveValues(const nlohmann::json& values, bool general, const std::string& board)
    {
        auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(values);
        ASSERT_TRUE(bytes.hasValue());
        // On the general pasteboard the board name is the item's type; otherwise a named
        // pasteboard is created and the item always goes under "orappDataType".
        if (general) {
            platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())->setData(bytes.value(), board);
        } else {
            auto named = platform::UIPasteboard::pasteboardWithNameOnDevice(*phone->device(), board, true);
            named->setData(bytes.value(), "orappDataType");
        }
    }

    // The response Orchard left under `type` on the general pasteboard.
    std::shared_ptr<APIResponse> answerUnder(const std::string& type)
    {
        const auto bytes
            = platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())->dataForPasteboardType(type);
        if (!bytes)
            return nullptr;
        // The archive is read with a 16 MiB cap (16 << 20 = 16777216 bytes).
        const auto answer = platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, 16u << 20);
        // Returns null unless the archive holds a binary "response_data", whose bytes APIResponse
        // then unarchives.
        if (!answer || !answer->contains("response_data") || !(*answer)["response_data"].is_binary())
            return nullptr;
        const auto& data = (*answer)["response_data"].get_binary();
        return APIResponse::unarchivedResponse(std::string(data.begin(), data.end()));
    }
};

TEST_F(OrchardDialogOnPhoneTest, DialogsAreShownRecordedAndAnswered)
{
    struct Case {
        const char* name;
        std::string command;
        nlohmann::json values;
        const char* title;
        const char* shown;
        const char* button;
        bool general;
        int retCode;
        int detailRetCode;
    };
    const nlohmann::json common = { { "appid", "1104000001" }, { "hopenid", "OPENID" }, { "keytype", "0x80" },
        { "keystr", "TOKEN" }, { "platform", "iosor" }, { "app_custom", "src" } };
    // update() lays the case's keys over `common`, so a case can add keys or replace one of the
    // common values.
    auto with = [&](nlohmann::json extra) {
        auto values = common;
        values.update(extra);
        return values;
    };
    const Case cases[] = {
        { "invitation sent", "AppInvitation", with({ { "desc", "来果园玩" }, { "picurl", "http://p/1.png" } }),
            "应用邀请", "来果园玩", "发送", true, 0, 0 },
        { "challenge cancelled", "AppChallenge",
            with({ { "typeid", "53" }, { "sendmsg", "比一比" }, { "receiver", "R" } }), "发送挑战", "比一比", "取消",
            true, 1, 2 },
        { "brag on a named board", "AppChallenge", with({ { "typeid", "52" }, { "sendmsg", "看我的" } }), "向TA炫耀",
            "看我的", "发送", false, 0, 0 },
        { "gift request", "AppGiftRequest", with({ { "typeid", "50" }, { "title", "送我苹果" }, { "sendmsg", "要" } }),
            "请求礼物", "送我苹果", "发送", true, 0, 0 },
        { "free gift", "AppGiftRequest", with({ { "typeid", "1" }, { "title", "送你苹果" } }), "赠送礼物", "送你苹果",
            "发送", true, 0, 0 },
    };
    // The back-end's dialog list is not cleared between cases, so each case expects one more
    // dialog than the case before it.
    std::size_t recorded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing means the wait below can only see this case's answer.
        answers->openedURLs.clear();
        const std::string board = c.general ? kGeneralType : "orapp.unique.board.7";
        leaveValues(c.values, c.general, board);
        const auto address = std::string("morchardopensdkapi://orapp/") + kScheme + "/" + board + "/" + c.command
            + "?generalpastboard=" + (c.general ? "1" : "0");
        ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(address), std::string("com.test.kwdialogs")));
        ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText(c.title); }))
            << orchard->shownTexts();
        EXPECT_TRUE(orchard->showsText(c.shown));
        // The test waits for quiet before tapping, so the dialog has settled when the button is
        // pressed.
        fieldlark::test::runUntilQuiet();
        ASSERT_TRUE(orchard->tap(c.button));
        ASSERT_TRUE(runUntil([&] { return !answers->openedURLs.empty(); }));
        // The answer always says generalpastboard=1, even when the values came on a named board;
        // that is why answerUnder reads the general pasteboard under the board name.
        EXPECT_EQ(answers->openedURLs.back().URL,
            std::string(kScheme) + "://orapp/" + board + "/" + c.command + "?generalpastboard=1");
        const auto response = answerUnder(board);
        ASSERT_TRUE(response);
        // The cancelled challenge is answered with 1 and 2; every sent dialog is answered with 0
        // and 0.
        EXPECT_EQ(response->retCode, c.retCode);
        EXPECT_EQ(response->detailRetCode, c.detailRetCode);

        const auto dialogs = control("GET", "/control/kw/dialogs")["dialogs"];
        ASSERT_EQ(dialogs.size(), ++recorded);
        EXPECT_EQ(dialogs.back().value("iface", ""), c.command);
        EXPECT_EQ(dialogs.back().value("answer", ""), c.retCode == 0 ? "send" : "cancel");
        // Orchard records the values exactly as the application left them.
        EXPECT_EQ(dialogs.back()["values"], c.values);
    }
}

TEST_F(OrchardDialogOnPhoneTest, UnreadableOrUnknownCommandsAreShownAndNotAnswered)
{
    struct Case {
        const char* name;
        std::string address;
        std::string item;
        const char* shown;
    };
    const Case cases[] = {
        { "item missing",
            std::string("morchardopensdkapi://orapp/") + kScheme + "/" + kGeneralType
                + "/AppInvitation?generalpastboard=1",
            "", "没有读到应用留下的内容" },
        { "item not an archive",
            std::string("morchardopensdkapi://orapp/") + kScheme + "/" + kGeneralType
                + "/AppInvitation?generalpastboard=1",
            "garbage", "没有读到应用留下的内容" },
        { "unknown command",
            std::string("morchardopensdkapi://orapp/") + kScheme + "/" + kGeneralType
                + "/StealEverything?generalpastboard=1",
            "", "不认识的请求 StealEverything" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto general = platform::UIPasteboard::generalPasteboardOnDevice(*phone->device());
        // With no item, the general pasteboard holds only a string and no data of the expected
        // type; otherwise it holds raw bytes that are not an archive.
        if (c.item.empty())
            general->setString("nothing here");
        else
            general->setData(c.item, kGeneralType);
        ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(c.address), std::string("com.test.kwdialogs")));
        ASSERT_TRUE(runUntil([&] { return orchard->isInFront() && orchard->showsText(c.shown); }))
            << orchard->shownTexts();
        // No send button means the error screen is not a dialog.
        EXPECT_FALSE(orchard->showsText("发送"));
        fieldlark::test::runUntilQuiet();
        // No callback address is opened in any of the three cases.
        EXPECT_TRUE(answers->openedURLs.empty());
    }
    // A failed read or an unknown command records no dialog.
    EXPECT_TRUE(control("GET", "/control/kw/dialogs")["dialogs"].empty());
}

} // namespace
