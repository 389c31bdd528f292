/*
 * Checks how the application delegate routes opened addresses to the Natter and KW libraries and
 * what it answers. Addresses arrive through the two-argument and four-argument entry points, and
 * through the phone's own openURL. It also checks which Natter responses reach the sharing
 * screens' notification. The helpers build addresses from the configured app ids and call either
 * entry point on the running application. After observeLibraries, each library's calls go into its
 * own shared log, which the tests clear and compare case by case.
 */
#include <gtest/gtest.h>

#include "Common/net/ServiceConfig.h"
#include "modules/promoter/web/NatterShareSuccess.h"
#include "natter/NTApi.h"
#include "natter/requests/BaseResp.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWBaseResp.h"
#include "tests/app/AppTestSupport.h"

using fieldlark::test::AppFixture;

namespace {

// Chooses which of the delegate's two open-address entry points open() calls.
enum class Entry { TwoArguments, FourArguments };

std::string natterURL(const std::string& rest) { return std::string(ServiceConfig::natterAppID) + "://" + rest; }

// The application derives KW's callback scheme from the KW app id, so the tests call the same
// function instead of spelling the scheme out.
std::string kwURL(const std::string& rest)
{
    return FieldlarkApplication::kwCallbackScheme(ServiceConfig::kwAppID) + "://" + rest;
}

class RoutingTest : public AppFixture {
protected:
    // Returns the delegate's answer. A text that does not parse only records a failure naming it;
    // the call still goes ahead. The four-argument entry gets no source application and no
    // annotation.
    bool open(Entry entry, const std::string& text)
    {
        auto url = platform::NSURL::URLWithString(text);
        EXPECT_TRUE(url) << text;
        auto application = phone->application(FieldlarkApplication::bundleIdentifier);
        return entry == Entry::TwoArguments ? app->applicationHandleOpenURL(application, url)
                                            : app->applicationOpenURL(application, url, std::nullopt, nullptr);
    }

    // From here on, what the running application tells the Natter and the KW library, each apart.
    void observeLibraries()
    {
        // The observers are installed inside the application's context, because the libraries'
        // observers belong to the application's process like the rest of their state.
        inApp([&] {
            // Each lambda captures its log's shared pointer by value, so the observer and the test
            // write to and clear one and the same vector.
            NTApi::setCallObserverForTesting([log = natterCalls](std::string_view call) { log->emplace_back(call); });
            KWApiInterface::setCallObserverForTesting(
                [log = kwCalls](std::string_view call) { log->emplace_back(call); });
        });
    }

    std::shared_ptr<std::vector<std::string>> natterCalls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> kwCalls = std::make_shared<std::vector<std::string>>();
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
    // For each address: the answer expected and which library must be handed it. The shopping
    // address reaches KW only through the four-argument entry.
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
        { "shopping application, four arguments", Entry::FourArguments, "openApp.qhMobile://back?from=mall", true,
            false, true },
    };
    // Launching registered the Natter id, which the Natter answers are checked against.
    ASSERT_EQ(NTApi::appID(), ServiceConfig::natterAppID);
    observeLibraries();
    const auto handed
        = [](const std::string& url) { return std::vector<std::string> { "handleOpenURL:delegate: " + url }; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are cleared per case, so each comparison sees only that case's calls.
        natterCalls->clear();
        kwCalls->clear();

        EXPECT_EQ(open(c.entry, c.url), c.answer);

        EXPECT_EQ(*natterCalls, c.reachesNatter ? handed(c.url) : std::vector<std::string>());
        // A KW answer is handed on to the application as a response with KW's result.
        auto kwExpected = c.reachesKW ? handed(c.url) : std::vector<std::string>();
        // Only a KW address carrying response_from_kw?error=0 adds the onResp record. The unknown
        // KW scheme and the shopping address are handed over without one.
        if (c.reachesKW && c.url.find("response_from_kw?error=0") != std::string::npos)
            kwExpected.push_back("onResp: 2 0");
        EXPECT_EQ(*kwCalls, kwExpected);
    }
}

// Another application opening the application's scheme reaches it through the four-argument
// entry point, as the platform chooses when the delegate offers both.
TEST_F(RoutingTest, AnAddressOpenedOnThePhoneReachesTheLibraryThroughThePlatform)
{
    launch();
    ASSERT_TRUE(app);
    observeLibraries();
    // The phone chooses the entry point itself, and its delivery goes through the run loop, so the
    // test waits for both KW records to arrive.
    ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(kwURL("response_from_kw?error=0")), std::nullopt));
    ASSERT_TRUE(runUntil([&] { return kwCalls->size() >= 2; }));
    EXPECT_EQ(*kwCalls,
        (std::vector<std::string> { "handleOpenURL:delegate: " + kwURL("response_from_kw?error=0"), "onResp: 2 0" }));
    EXPECT_TRUE(natterCalls->empty());
}

TEST_F(RoutingTest, OnlyASuccessfulNatterResponseTellsTheSharingScreens)
{
    launch();
    ASSERT_TRUE(app);
    // Keeps the application's context current, so the default notification center is the
    // application's own instance.
    platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
    // What the sharing screens observe.
    auto heard = std::make_shared<long>(0);
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        heard, [heard](const platform::NSNotification&) { ++*heard; },
        std::string(NatterShareSuccess::notificationName));

    // Natter's own answer, through the library.
    EXPECT_TRUE(open(Entry::FourArguments, natterURL("oauth?code=abc")));
    EXPECT_EQ(*heard, 1);
    // An oauth answer with code=authdeny is still answered YES but must not count as a share
    // success.
    EXPECT_TRUE(open(Entry::FourArguments, natterURL("oauth?code=authdeny")));
    EXPECT_EQ(*heard, 1);

    // Responses given directly: an error code of -2, a null response and a KW response are all
    // ignored. Only a Natter response left as created counts.
    auto failed = BaseResp::create();
    failed->setErrCode(-2);
    app->onResp(failed);
    app->onResp(std::shared_ptr<BaseResp>());
    app->onResp(KWBaseResp::create());
    EXPECT_EQ(*heard, 1);
    app->onResp(BaseResp::create());
    EXPECT_EQ(*heard, 2);
}
