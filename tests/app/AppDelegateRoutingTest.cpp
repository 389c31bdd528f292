#include <gtest/gtest.h>

#include "Common/net/ServiceConfig.h"
#include "modules/promoter/web/NatterShareSuccess.h"
#include "natter/BaseResp.h"
#include "natter/NTApi.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWBaseResp.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

enum class Entry { TwoArguments, FourArguments };

std::string natterURL(const std::string& rest)
{
    return std::string(ServiceConfig::natterAppID) + "://" + rest;
}

std::string kwURL(const std::string& rest)
{
    return FieldlarkApplication::kwCallbackScheme(ServiceConfig::kwAppID) + "://" + rest;
}

class RoutingTest : public AppFixture {
protected:
    bool open(Entry entry, const std::string& text)
    {
        auto url = platform::NSURL::URLWithString(text);
        EXPECT_TRUE(url) << text;
        auto application = phone->application(FieldlarkApplication::bundleIdentifier);
        return entry == Entry::TwoArguments ? app->applicationHandleOpenURL(application, url)
                                            : app->applicationOpenURL(application, url, std::nullopt, nullptr);
    }
};

} // namespace

TEST_F(RoutingTest, EachAddressGoesToItsLibraryAndTheRightAnswerComesBack)
{
    launch();
    ASSERT_TRUE(app);
    struct Case {
        const char* name;
        Entry entry;
        std::string url;
        bool answer;
        bool reachesNatter;
        bool reachesKW;
    };
    const Case cases[] = {
        { "Natter answer, two arguments", Entry::TwoArguments, natterURL("oauth?code=abc&state=1"), true, true, false },
        { "Natter answer, four arguments", Entry::FourArguments, natterURL("oauth?code=abc"), true, true, false },
        // The Natter library's own NO comes back unchanged.
        { "unknown Natter form, two arguments", Entry::TwoArguments, natterURL("elsewhere"), false, true, false },
        { "unknown Natter form, four arguments", Entry::FourArguments, natterURL("elsewhere"), false, true, false },
        { "KW answer", Entry::FourArguments, kwURL("response_from_kw?error=0"), true, false, true },
        { "KW answer, two arguments", Entry::TwoArguments, kwURL("response_from_kw?error=0"), true, false, true },
        // YES whatever the KW library answers.
        { "KW login scheme the library does not know", Entry::FourArguments,
            std::string("zodoruz") + ServiceConfig::kwAppID + "://nothing", true, false, true },
        { "shopping application, two arguments", Entry::TwoArguments, "openApp.qhMobile://back?from=mall", true, false,
            false },
        { "shopping application, four arguments", Entry::FourArguments, "openApp.qhMobile://back?from=mall", true, false,
            true },
    };
    // Launching registered the Natter id, which the Natter answers are checked against.
    ASSERT_EQ(NTApi::appID(), ServiceConfig::natterAppID);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto natterBefore = NTApi::callsForTesting().size();
        const auto kwBefore = KWApiInterface::callsForTesting().size();

        EXPECT_EQ(open(c.entry, c.url), c.answer);

        const auto natterCalls = NTApi::callsForTesting();
        EXPECT_EQ(natterCalls.size() > natterBefore, c.reachesNatter);
        if (c.reachesNatter) {
            EXPECT_EQ(natterCalls.back(), "handleOpenURL:delegate: " + c.url);
        }
        const auto kwCalls = KWApiInterface::callsForTesting();
        EXPECT_EQ(kwCalls.size() > kwBefore, c.reachesKW);
        if (c.reachesKW) {
            EXPECT_EQ(kwCalls.back(), "handleOpenURL:delegate: " + c.url);
        }
    }
}

// Another application opening the application's scheme reaches it through the four-argument
// entry point, as the platform chooses when the delegate offers both.
TEST_F(RoutingTest, AnAddressOpenedOnThePhoneReachesTheLibraryThroughThePlatform)
{
    launch();
    ASSERT_TRUE(app);
    ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(kwURL("response_from_kw?error=0")), std::nullopt));
    ASSERT_TRUE(runUntil([] { return !KWApiInterface::callsForTesting().empty(); }));
    EXPECT_EQ(KWApiInterface::callsForTesting().back(), "handleOpenURL:delegate: " + kwURL("response_from_kw?error=0"));
    EXPECT_TRUE(NTApi::callsForTesting().size() == 1); // the registration only
}

TEST_F(RoutingTest, OnlyASuccessfulNatterResponseTellsTheSharingScreens)
{
    launch();
    ASSERT_TRUE(app);
    platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
    // What the sharing screens observe.
    auto heard = std::make_shared<long>(0);
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        heard, [heard](const platform::NSNotification&) { ++*heard; }, std::string(NatterShareSuccess::notificationName));

    // Natter's own answer, through the library.
    EXPECT_TRUE(open(Entry::FourArguments, natterURL("oauth?code=abc")));
    EXPECT_EQ(*heard, 1);
    EXPECT_TRUE(open(Entry::FourArguments, natterURL("oauth?code=authdeny")));
    EXPECT_EQ(*heard, 1);

    auto failed = BaseResp::create();
    failed->setErrCode(-2);
    app->onResp(failed);
    app->onResp(std::shared_ptr<BaseResp>());
    app->onResp(KWBaseResp::create());
    EXPECT_EQ(*heard, 1);
    app->onResp(BaseResp::create());
    EXPECT_EQ(*heard, 2);
}
