// KW and Orchard on a test's own phone (not the simulator's), as the application's end-to-end
// tests install them: the share address the phone opens reaches KW, its friends come from
// fieldlark-backend through the mapped host, and the answer opens the application registered for
// the callback scheme. A profile change through the install record changes what the phone can open.

#include <gtest/gtest.h>

#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/e2e/kw/SenderPhoneTest.h"

namespace {

using fieldlark::test::b64;
using fieldlark::test::runUntil;

class KWAppOnPhoneTest : public fieldlark::test::SenderPhoneTest {
protected:
    KWAppOnPhoneTest()
        : SenderPhoneTest("com.test.kwsender", "KW41DADE0B", WithKW::Yes)
    {
    }

    // A person waits for KW's screen to hold still before tapping.
    bool runUntilQuietThenTap(const std::string& text)
    {
        fieldlark::test::runUntilQuiet();
        return kw->tap(text);
    }
    bool canOpen(const std::string& address) const
    {
        return phone->canOpenURL(platform::NSURL::URLWithString(address));
    }
};

TEST_F(KWAppOnPhoneTest, AShareOpenedByThePhoneIsSentAndAnswered)
{
    const std::string address = "mkwapi://share/to_fri?src_type=app&version=1&file_type=news&callback_type=scheme"
                                "&callback_name=KW41DADE0B&title="
        + b64("禾 岭") + "&url=" + b64("http://x.fieldlark.test/?a=1") + "&shareType=0&cflag=0";
    ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(address), std::string("com.test.kwsender")));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("李春花"); })) << kw->shownTexts();
    EXPECT_TRUE(kw->showsText("禾 岭"));
    const auto opened = kw->describe()["opened"].back();
    EXPECT_EQ(opened.value("source", ""), "com.test.kwsender");
    EXPECT_EQ(opened["read"]["largeData"].value("state", ""), "none");
    EXPECT_TRUE(opened["read"]["sender"].is_null()) << "nothing is registered";

    ASSERT_TRUE(runUntilQuietThenTap("李春花"));
    ASSERT_TRUE(runUntilQuietThenTap("发送"));
    // Without a registered record KW names the sender by the display name it was given, or its
    // scheme.
    ASSERT_TRUE(runUntil([&] { return kw->showsText("返回KW41DADE0B"); })) << kw->shownTexts();
    ASSERT_TRUE(runUntilQuietThenTap("返回KW41DADE0B"));
    ASSERT_TRUE(runUntil([&] { return !answers->openedURLs.empty(); }));
    EXPECT_EQ(answers->openedURLs.back().URL, "KW41DADE0B://response_from_kw?error=0");
    const auto shares = control("GET", "/control/kw/shares")["shares"];
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].value("title", ""), "禾 岭");
    EXPECT_EQ(shares[0].value("url", ""), "http://x.fieldlark.test/?a=1");
}

TEST_F(KWAppOnPhoneTest, TheRecordsProfileDecidesWhatThePhoneCanOpen)
{
    EXPECT_TRUE(canOpen("mkwopensdkapiV2://"));
    ASSERT_EQ(kw->record().configure({ { "profile", "basic" } }), std::nullopt);
    EXPECT_TRUE(canOpen("mkwapi://"));
    EXPECT_FALSE(canOpen("mkwopensdkapiV2://"));
    EXPECT_EQ(kw->describe().value("profile", ""), "basic");
    ASSERT_EQ(orchard->record().configure({ { "profile", "old" } }), std::nullopt);
    EXPECT_FALSE(canOpen("morchardopensdkapiV2://"));
    EXPECT_TRUE(canOpen("morchard://"));
    EXPECT_NE(orchard->record().configure({ { "profile", "basic" } }), std::nullopt) << "Orchard has no basic";
}

} // namespace
