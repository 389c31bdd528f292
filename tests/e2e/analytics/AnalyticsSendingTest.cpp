// The analytics library's uploads from the application on the simulated phone to the analytics
// collector of fieldlark-backend: the demo promoter signed in, the virtual clock, the library's
// own host names mapped to the collector's loopback ports. The page views and the click go in the
// way the tabs and the home tile hand them over (one shared record, reset and refilled for every
// report), since the screens that send them come separately.

#include <gtest/gtest.h>

#include "QHMA/MAUtils.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAEndpoints.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/app/LoginScreenSupport.h"

namespace {

using fieldlark::test::LoginScreenTest;

class AnalyticsSendingTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The first launch asked before the names were mapped; its requests end (refused) first,
        // so nothing of them is kept.
        settle();
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.mapHost(QHMAEndpoints::kStrategyHost, 80, ports_.analyticsStrategy);
        hosts.mapHost(QHMAEndpoints::kDataHost, 80, ports_.analyticsData);
        ASSERT_TRUE(control("POST", "/control/analytics/strategy",
            { { "type", 1 },
                { "answer", { { "code", "0" }, { "wifiSz", "5" }, { "wifiInt", "600" }, { "v", "1.0" } } } })
                        .value("ok", false));
        phone->device()->network().setState(platform::NetworkState::wifi());
        // The first launch ran before the names were mapped; this one is the launch under test.
        relaunch();
        logInAs("demo_promoter", "fieldlark123");
    }

    void relaunch()
    {
        driver.reset();
        phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
        server_->requestLog().clear();
        launch();
        ASSERT_TRUE(app);
        screen = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
        driver = std::make_unique<platform::UIDriver>(app->window());
        settle();
    }

    // Lets the library's queues run until none has work left.
    void settle()
    {
        platform::ApplicationContext::Scope scope(appContext());
        fieldlark::test::qhmaSettleQueues();
    }

    // A page view as a screen sends it: the one record, reset and refilled.
    void sendPageView(const std::string& page, const std::string& previous)
    {
        {
            platform::ApplicationContext::Scope scope(appContext());
            fieldlark::test::qhmaSendPageView(record, stored("pin"), page, previous);
        }
        settle();
    }

    void sendTileClick()
    {
        {
            platform::ApplicationContext::Scope scope(appContext());
            auto click = QHMAClObject::create();
            click->pin = stored("pin");
            click->currentPageUrl = "home";
            click->clstagDirectionUrl = "cuxiao";
            click->clstagID = "QHcountry_i_201507214|7";
            QHMA::sendClick(click, nullptr);
        }
        settle();
    }

    std::vector<std::string> strategyRequests()
    {
        std::vector<std::string> requests;
        for (const auto& entry : server_->requestLog().since(0))
            if (entry.service == "analyticsStrategy")
                requests.push_back(entry.path + " " + entry.rawBody);
        return requests;
    }

    std::shared_ptr<QHMAPVObject> record = QHMAPVObject::create();
};

} // namespace

TEST_F(AnalyticsSendingTest, TheTabsPageViewsGoUpInOneBatchAndAClickInALaterOne)
{
    EXPECT_EQ(strategyRequests(),
        (std::vector<std::string> { "/m/sys/v1 os=i&item=HL0731_201506&v=0.0",
            "/m/log/v1 os=i&item=HL0731_201506&v=0.0" }));

    // The home tab reported itself at the login; the messages tab reports its two lists, the
    // profile its page, and the home tab itself again when it comes back.
    settle();
    ASSERT_TRUE(driver->tap(tabButton("消息"))) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    settle();
    ASSERT_TRUE(driver->tap(tabButton("我"))) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    ASSERT_TRUE(driver->tap(tabButton("首页"))) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    settle();

    const auto uploads = control("GET", "/control/analytics/uploads")["uploads"];
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["count"], 5);
    const auto& envelope = uploads[0]["envelope"];
    std::string deviceID;
    {
        platform::ApplicationContext::Scope scope(appContext());
        deviceID = MAUtils::getOpenUDID();
    }
    EXPECT_FALSE(deviceID.empty());
    EXPECT_EQ(envelope,
        (nlohmann::json { { "clt", "app" }, { "ver", "1.0" }, { "jvr", "1.1" }, { "net", "WIFI" },
            { "scr", "640*1136" }, { "dvc", "iPhone6,2" }, { "uid", deviceID }, { "osv", "8.1.2" },
            { "std", "HL0731_201506" }, { "osp", "iphone" }, { "apv", "1.0.0" }, { "apc", "" }, { "bld", "100" },
            { "chf", "qihuai" } }));
    const auto events = control("GET", "/control/analytics/events?table=pv")["events"];
    ASSERT_EQ(events.size(), 5u);
    const char* pages[] = { "home", "xiaoxi1", "xiaoxi2", "wode", "home" };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(pages[i]);
        EXPECT_EQ(events[i]["event"].value("ctp", ""), pages[i]);
        EXPECT_EQ(events[i]["event"].value("seq", ""), std::to_string(i + 1));
        EXPECT_EQ(events[i]["pin"], "demo_promoter");
        EXPECT_FALSE(events[i]["flagged"].get<bool>());
    }
    {
        platform::ApplicationContext::Scope scope(appContext());
        const auto qhma = QHMA::sharedMA();
        long long left = -1;
        qhma->databaseQueue()->inDatabase([&](MAFMDatabase& db) {
            if (const auto rows = db.executeQuery("SELECT COUNT(*) FROM performancepv"); rows && rows->next())
                left = rows->longLongIntForColumnIndex(0);
        });
        EXPECT_EQ(left, 0);
    }

    // The promotion tile's click goes up with the next batch.
    sendTileClick();
    for (const char* page : { "xiaoxi1", "home", "wode", "home" })
        sendPageView(page, "home");
    const auto later = control("GET", "/control/analytics/events?table=pv&since=" + events[4]["seq"].dump())["events"];
    ASSERT_EQ(later.size(), 5u);
    EXPECT_EQ(later[0]["event"].value("typ", ""), "cl");
    EXPECT_EQ(later[0]["event"].value("cls", ""), "QHcountry_i_201507214|7");

    // The answer applied at this launch carries the version the next launch asks with.
    relaunch();
    EXPECT_EQ(strategyRequests(),
        (std::vector<std::string> { "/m/sys/v1 os=i&item=HL0731_201506&v=1.0",
            "/m/log/v1 os=i&item=HL0731_201506&v=1.0" }));
}
