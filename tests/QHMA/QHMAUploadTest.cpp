// The analytics library's sending side against the analytics collector of an in-process
// fieldlark-backend: strategy requests and answers, the send decision on the virtual clock,
// uploads, acknowledgements, the back-off and the failure report, the background handler and a
// process ended while its upload waits. The library reaches the collector by its own host names
// through the platform's host map.

#include "QHMA/QHMA.h"

#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <set>

#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMAEndpoints.h"
#include "QHMA/QHMAPVObject.h"
#include "backend/analytics/AnalyticsCollector.h"
#include "backend/control/FaultTable.h"
#include "backend/core/RequestLog.h"
#include "harness/HangGuard.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/QHMA/QHMATestSupport.h"
#include "tests/backend/BackendFixture.h"

namespace {

using namespace fieldlark::test;

constexpr double kQHMAUploadStart = 1767225600.0; // 2026-01-01 00:00 UTC

class QHMAUploadTest : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().useVirtualClockForTesting(kQHMAUploadStart);
        auto& hosts = platform::NetworkHostMap::shared();
        hosts.resetForTesting();
        hosts.mapHost(QHMAEndpoints::kStrategyHost, 80, ports_.analyticsStrategy);
        hosts.mapHost(QHMAEndpoints::kDataHost, 80, ports_.analyticsData);
        qhmaSetNetwork(platform::NetworkState::wifi());
        start();
    }

    void TearDown() override
    {
        launch_.reset();
        qhmaSetNetwork(platform::NetworkState());
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().resetForTesting();
        BackendFixture::TearDown();
    }

    // A launch configured as the application configures the library.
    void start()
    {
        launch_ = std::make_unique<QHMALaunch>(sandbox_.path());
        QHMA::setAppVersionBundle(std::string("1.0.0"));
        QHMA::setDebugMode(false);
        QHMA::startAppID(std::string("HL0731_201506"));
        QHMA::setAppOsPlant(std::string("iphone"));
        QHMA::setAppChannel(std::string("qihuai"));
        QHMA::setAppVersionBuild(std::string("100"));
    }

    void relaunch()
    {
        launch_.reset();
        start();
    }

    // Runs the library's queues until none has work left.
    void settle() { fieldlark::test::qhmaSettleQueues(); }

    void activate()
    {
        platform::NSNotificationCenter::defaultCenter()->postNotificationName(
            platform::UIApplicationDidBecomeActiveNotification);
        settle();
    }

    void pageView(const std::string& page)
    {
        auto pv = QHMAPVObject::create();
        pv->currentPageUrl = page;
        pv->pin = "demo_promoter";
        QHMA::sendPagePv(pv, nullptr);
        settle();
    }

    void strategy(int type, const nlohmann::json& answer)
    {
        ASSERT_TRUE(control("POST", "/control/analytics/strategy", { { "type", type }, { "answer", answer } })
                        .value("ok", false));
    }

    void fault(nlohmann::json fault)
    {
        ASSERT_TRUE(control("POST", "/control/faults", fault).value("ok", false)) << fault.dump();
    }

    nlohmann::json uploads(uint64_t since = 0)
    {
        return control("GET", "/control/analytics/uploads?since=" + std::to_string(since))["uploads"];
    }

    nlohmann::json events(const std::string& table)
    {
        return control("GET", "/control/analytics/events?table=" + table)["events"];
    }

    std::vector<std::string> strategyBodies(const std::string& path)
    {
        std::vector<std::string> bodies;
        for (const auto& entry : server_->requestLog().since(0, path))
            if (entry.service == "analyticsStrategy")
                bodies.push_back(entry.rawBody);
        return bodies;
    }

    TemporaryDirectory sandbox_;
    std::unique_ptr<QHMALaunch> launch_;
};

} // namespace

TEST_F(QHMAUploadTest, ActivationAsksBothStrategiesAndTheNextLaunchSendsTheNewVersion)
{
    activate();
    const auto log = server_->requestLog().since(0);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/m/sys/v1");
    EXPECT_EQ(log[1].path, "/m/log/v1");
    EXPECT_EQ(log[0].rawBody, "os=i&item=HL0731_201506&v=0.0");
    EXPECT_EQ(log[1].rawBody, "os=i&item=HL0731_201506&v=0.0");
    const auto pv = QHMA::sharedMA()->performancePVStrategy();
    EXPECT_EQ(pv->sendMinLinesWifi(), 20);
    EXPECT_EQ(pv->sendMinLines4G(), 30);
    EXPECT_EQ(pv->sendMinInterval3G(), 300);
    EXPECT_EQ(pv->sendMinInterval2G(), 600);
    EXPECT_EQ(pv->strategyVersion(), "0.0") << "a new version goes out from the next launch";

    relaunch();
    activate();
    EXPECT_EQ(strategyBodies("/m/log/v1").back(), "os=i&item=HL0731_201506&v=1.0");
    EXPECT_EQ(strategyBodies("/m/sys/v1").back(), "os=i&item=HL0731_201506&v=1.0");
}

TEST_F(QHMAUploadTest, StrategyAnswersApplyOnlyWithATextCodeOfZero)
{
    const struct {
        const char* name;
        std::string answer;
        bool applied;
        std::int32_t wifiSz;
        bool enabled;
        bool enabledAfterRelaunch;
    } cases[] = {
        { "code ok reads 0", R"({"code":"ok","wifiSz":"7"})", true, 7, true, true },
        { "number code is ignored", R"({"code":0,"wifiSz":"7"})", false, 20, true, true },
        { "code 1", R"({"code":"1","wifiSz":"7"})", false, 20, true, true },
        { "not JSON", "<html>busy</html>", false, 20, true, true },
        { "ret 0 switches off", R"({"code":"0","ret":"0"})", true, 20, false, false },
        { "ret 2 is on until the next launch", R"({"code":"0","ret":"2"})", true, 20, true, false },
        { "numbers saturate", R"({"code":"0","wifiSz":"99999999999"})", true, INT_MAX, true, true },
        { "number values are ignored", R"({"code":"0","wifiSz":5})", true, 20, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MAUtils::setUserDefaultValue("", QHMA::kPerformanceStrategyKey);
        relaunch();
        const auto qhma = QHMA::sharedMA();
        qhma->updateStrategyWithString(c.answer, 1);
        EXPECT_EQ(qhma->performancePVStrategy()->sendMinLinesWifi(), c.wifiSz);
        EXPECT_EQ(qhma->performancePVStrategy()->isSendEnabled(), c.enabled);
        EXPECT_EQ(MAUtils::getUserDefaultValueWithKey(QHMA::kPerformanceStrategyKey).value_or("") == c.answer,
            c.applied);
        relaunch();
        EXPECT_EQ(QHMA::sharedMA()->performancePVStrategy()->isSendEnabled(), c.enabledAfterRelaunch);
    }
}

TEST_F(QHMAUploadTest, ABatchGoesUpInItsEnvelopeAndIsDeletedOnceAcknowledged)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "5" }, { "wifiInt", "60" } });
    activate();
    for (const char* page : { "home", "xiaoxi1", "xiaoxi2", "wode", "home" })
        pageView(page);

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    const auto& envelope = sent[0]["envelope"];
    EXPECT_EQ(sent[0]["count"], 5);
    const std::pair<const char*, std::string> expected[] = { { "clt", "app" }, { "ver", "1.0" }, { "jvr", "1.1" },
        { "net", "WIFI" }, { "scr", MAUtils::getResolution() }, { "dvc", MAUtils::machineName() },
        { "uid", MAUtils::getOpenUDID() }, { "osv", MAUtils::getOSVersion() }, { "std", "HL0731_201506" },
        { "osp", "iphone" }, { "apv", "1.0.0" }, { "apc", "" }, { "bld", "100" }, { "chf", "qihuai" } };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(envelope.value(key, "absent"), value) << key;

    const auto stored = events("pv");
    ASSERT_EQ(stored.size(), 5u);
    const char* pages[] = { "home", "xiaoxi1", "xiaoxi2", "wode", "home" };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i]["event"].value("ctp", ""), pages[i]);
        EXPECT_EQ(stored[i]["event"].value("seq", ""), std::to_string(i + 1));
        EXPECT_EQ(stored[i]["pin"], "demo_promoter");
        EXPECT_FALSE(stored[i]["flagged"].get<bool>());
    }
    EXPECT_TRUE(qhmaStoredRows().empty());
    EXPECT_FALSE(QHMA::sharedMA()->performancePVStrategy()->isSendingData());
}

TEST_F(QHMAUploadTest, OnlyAnAnswerWhoseCReadsZeroAcknowledges)
{
    const struct {
        const char* name;
        nlohmann::json fault;
        bool acknowledged;
    } cases[] = {
        { "text 0", { { "body", R"({"c":"0"})" } }, true },
        { "number 0", { { "body", R"({"c":0})" } }, true },
        { "false", { { "body", R"({"c":false})" } }, true },
        { "500 with c 0", { { "status", 500 }, { "body", R"({"c":"0"})" } }, true },
        { "null", { { "body", R"({"c":null})" } }, false },
        { "0 and a blank", { { "body", R"({"c":"0 "})" } }, false },
        { "no c", { { "body", R"({"code":"0"})" } }, false },
        { "a list", { { "body", R"(["0"])" } }, false },
    };
    strategy(1, { { "code", "0" }, { "wifiSz", "1" } });
    activate();
    double now = kQHMAUploadStart;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scripted = c.fault;
        scripted["path"] = "/m/log/v1";
        scripted["service"] = "analyticsData";
        scripted["times"] = 1;
        fault(scripted);
        // Past any back-off of the case before.
        now += 301;
        platform::RunLoop::main().advance(now - platform::RunLoop::main().now());
        pageView("home");
        EXPECT_EQ(qhmaStoredRows().empty(), c.acknowledged);
        EXPECT_EQ(QHMA::sharedMA()->performancePVStrategy()->lastFailedTimestamp() == static_cast<std::int32_t>(now),
            !c.acknowledged);
        ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
        strategy(1, { { "code", "0" }, { "wifiSz", "1" } });
        QHMA::sharedMA()->databaseQueue()->inDatabase([](MAFMDatabase& db) {
            db.executeUpdate("DELETE FROM performancepv");
            db.executeUpdate("DELETE FROM networkabnormal");
        });
    }
}

TEST_F(QHMAUploadTest, AFailedUploadKeepsItsRowsReportsItAndBacksOffForFiveMinutes)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "2" } });
    strategy(0, { { "code", "0" }, { "wifiSz", "1" } });
    activate();
    fault({ { "path", "/m/log/v1" }, { "service", "analyticsData" }, { "body", R"({"c":"1"})" }, { "times", 1 } });
    pageView("home");
    pageView("wode");

    EXPECT_EQ(qhmaStoredRows().size(), 2u) << "the refused rows stay";
    // The report goes up at once under the network-abnormal strategy, with a token the collector
    // accepts.
    const auto reports = events("network");
    ASSERT_EQ(reports.size(), 1u);
    const auto& report = reports[0]["event"];
    EXPECT_EQ(report.value("errType", ""), "5");
    EXPECT_EQ(report.value("errCode", ""), "2");
    EXPECT_EQ(report.value("errNum", ""), "1");
    EXPECT_EQ(report.value("function", "absent"), "");
    EXPECT_EQ(report.value("errMsg", ""), R"(send performance pv data failed with http response is {"c":"1"})");
    const auto& envelope = reports[0]["envelope"];
    EXPECT_EQ(envelope.value("app", ""), "iphone");
    EXPECT_EQ(envelope.value("os", ""), "ios");
    EXPECT_EQ(envelope.value("sdkVersion", ""), "1.1");
    EXPECT_EQ(envelope.value("net", ""), "wifi");
    EXPECT_EQ(envelope.value("std", ""), "HL0731_201506");
    EXPECT_EQ(envelope.value("token", "").size(), 32u);

    // Within 300 s of the failure nothing of the table goes up; after them everything at once.
    const size_t before = uploads().size();
    platform::RunLoop::main().advance(299);
    pageView("xiaoxi1");
    EXPECT_EQ(uploads().size(), before);
    EXPECT_EQ(qhmaStoredRows().size(), 3u);
    platform::RunLoop::main().advance(2);
    pageView("xiaoxi2");
    EXPECT_TRUE(qhmaStoredRows().empty());
    const auto pv = events("pv");
    ASSERT_EQ(pv.size(), 4u);
    EXPECT_EQ(pv[0]["event"].value("ctp", ""), "home");
    EXPECT_EQ(pv[3]["event"].value("ctp", ""), "xiaoxi2");

    // A dropped connection is an empty answer.
    platform::RunLoop::main().advance(301);
    fault({ { "path", "/m/log/v1" }, { "service", "analyticsData" }, { "drop", true }, { "times", 1 } });
    pageView("home");
    pageView("wode");
    const auto later = events("network");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1]["event"].value("errMsg", ""), "send performance pv data failed with http response not json");
}

TEST_F(QHMAUploadTest, TheSendDecisionFollowsTheNetworksLinesAndInterval)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "20" }, { "wifiInt", "60" }, { "g3Sz", "2" }, { "g3Int", "300" } });
    activate();
    for (const char* page : { "a", "b", "c" })
        pageView(page);
    EXPECT_TRUE(uploads().empty());
    platform::RunLoop::main().advance(61);
    pageView("d");
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0]["count"], 4);

    // On 3G the 3G lines count, though Wi-Fi's would not send.
    qhmaSetNetwork(platform::NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA));
    pageView("e");
    EXPECT_EQ(uploads().size(), 1u);
    pageView("f");
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(uploads()[1]["count"], 2);
    EXPECT_EQ(uploads()[1]["envelope"]["net"], "3G");

    // Offline nothing goes, whatever the count; back on Wi-Fi the next trigger sends them all.
    strategy(1, { { "code", "0" }, { "wifiSz", "2" } });
    qhmaSetNetwork(platform::NetworkState::wifi());
    activate();
    qhmaSetNetwork(platform::NetworkState::offline());
    for (const char* page : { "g", "h", "i" })
        pageView(page);
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_EQ(qhmaStoredRows().size(), 3u);
    qhmaSetNetwork(platform::NetworkState::wifi());
    strategy(1, { { "code", "0" }, { "wifiSz", "4" } });
    activate();
    pageView("j");
    const auto pv = events("pv");
    ASSERT_EQ(pv.size(), 10u);
    for (size_t i = 6; i < 9; ++i)
        EXPECT_FALSE(pv[i]["event"].contains("nty")) << pv[i].dump();
    EXPECT_EQ(pv[9]["event"].value("nty", ""), "WIFI");
}

TEST_F(QHMAUploadTest, TheBackgroundTakesBackAWaitingUploadAndTheNextActivationSendsIt)
{
    const auto qhma = QHMA::sharedMA();
    strategy(0, { { "code", "0" }, { "wifiSz", "1" } });
    strategy(1, { { "code", "0" }, { "wifiSz", "1" } });
    activate();
    int64_t held = holdRequests({ { "path", "/m/sys/v1" }, { "service", "analyticsStrategy" }, { "times", 1 } });
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidBecomeActiveNotification);
    qhma->startupOperateQueue()->waitUntilAllOperationsAreFinished();
    // Both tables get a batch that waits behind the held strategy request.
    QHMA::sendNetworkAbnormalData({ { "errCode", "9" } });
    auto pv = QHMAPVObject::create();
    pv->currentPageUrl = "home";
    QHMA::sendPagePv(pv, nullptr);
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(qhma->performancePVStrategy()->isSendingData());
    ASSERT_TRUE(qhma->networkAbnormalStrategy()->isSendingData());

    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(qhma->performancePVStrategy()->isSendingData());
    EXPECT_FALSE(qhma->networkAbnormalStrategy()->isSendingData());
    releaseHeld(held);
    settle();
    // The running strategy request still ends with its table's send check, and the delete after
    // that upload checks both tables: neither table was left sending, so both batches went.
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_TRUE(qhmaStoredRows().empty());
    EXPECT_TRUE(qhmaStoredRows(QHMA::kNetworkAbnormalTable).empty());

    // A page-view batch with nothing after it to trigger a check waits for the next activation.
    held = holdRequests({ { "path", "/m/sys/v1" }, { "service", "analyticsStrategy" }, { "times", 1 } });
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidBecomeActiveNotification);
    qhma->startupOperateQueue()->waitUntilAllOperationsAreFinished();
    QHMA::sendPagePv(pv, nullptr);
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(qhma->performancePVStrategy()->isSendingData());
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_FALSE(qhma->performancePVStrategy()->isSendingData());
    releaseHeld(held);
    settle();
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_EQ(qhmaStoredRows().size(), 1u);
    activate();
    EXPECT_EQ(uploads().size(), 3u);
    EXPECT_TRUE(qhmaStoredRows().empty());
}

TEST_F(QHMAUploadTest, RowsOfAProcessEndedWhileItsUploadWaitsGoUpAfterTheRelaunch)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "2" } });
    activate();
    // The collector holds the upload until the process has ended; it stores the batch then.
    const int64_t held = holdRequests({ { "path", "/m/log/v1" }, { "service", "analyticsData" }, { "times", 1 } });
    auto pv = QHMAPVObject::create();
    pv->currentPageUrl = "home";
    QHMA::sendPagePv(pv, nullptr);
    pv->currentPageUrl = "wode";
    QHMA::sendPagePv(pv, nullptr);
    QHMA::sharedMA()->operateQueue()->waitUntilAllOperationsAreFinished();
    QHMA::sharedMA()->operateQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(QHMA::sharedMA()->performancePVStrategy()->isSendingData());
    // The process ends with its upload on the wire: its answer finds nobody to delete the rows.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heldRequests(held) == 1; }));
    relaunch();
    releaseHeld(held);
    EXPECT_EQ(qhmaStoredRows().size(), 2u);

    activate();
    pageView("xiaoxi1");
    EXPECT_TRUE(qhmaStoredRows().size() <= 1u);
    std::set<std::string> arrived;
    for (const auto& event : events("pv"))
        arrived.insert(event["event"].value("ctp", ""));
    EXPECT_TRUE(arrived.count("home") && arrived.count("wode")) << "every page view arrives at least once";
}

// An envelope that cannot be made JSON (a configured text that is not UTF-8) sends nothing, and
// the table goes back to idle instead of staying in the sending state for the rest of the launch.
TEST_F(QHMAUploadTest, AnEnvelopeThatIsNoJSONLeavesItsTableIdleAndItsRowsStored)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "1" } });
    activate();
    QHMA::setAppVersionBundle(std::string("1.0\xff"));
    pageView("home");
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(qhmaStoredRows().size(), 1u);
    EXPECT_FALSE(QHMA::sharedMA()->performancePVStrategy()->isSendingData());

    QHMA::setAppVersionBundle(std::string("1.0.0"));
    pageView("wode");
    // Batches of one (the line count is the batch size): the kept row first, then the new one.
    EXPECT_EQ(uploads().size(), 2u);
    const auto pv = events("pv");
    ASSERT_EQ(pv.size(), 2u);
    EXPECT_EQ(pv[0]["event"].value("ctp", ""), "home");
    EXPECT_TRUE(qhmaStoredRows().empty());
}

// The delete that follows an acknowledgement waits on the operation queue, which the background
// handler leaves alone: the acknowledged rows go, and do not go up a second time.
TEST_F(QHMAUploadTest, ADeleteQueuedAfterAnAcknowledgementStillRunsAfterTheBackground)
{
    activate();
    pageView("home");
    pageView("wode");
    std::vector<QHMAStoredEvent> batch;
    for (const auto& row : qhmaStoredRows())
        batch.push_back({ row.id, row.data.dump() });
    ASSERT_EQ(batch.size(), 2u);

    const auto qhma = QHMA::sharedMA();
    std::promise<void> release;
    qhma->operateQueue()->addOperationWithBlock([held = release.get_future().share()] { held.wait(); });
    qhma->performancePVStrategy()->setIsSendingData(true);
    qhma->sendPerformancePVData(batch);
    qhma->networkQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(uploads().size(), 1u);
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidEnterBackgroundNotification);
    release.set_value();
    settle();

    EXPECT_TRUE(qhmaStoredRows().empty());
    EXPECT_FALSE(qhma->performancePVStrategy()->isSendingData());
    EXPECT_FALSE(qhma->performancePVStrategy()->isDeletingData());
    EXPECT_EQ(uploads().size(), 1u);
}

// An upload already on the wire when the application goes to the background keeps its table in
// the sending state until its answer is handled, so no second batch of the same rows can start.
TEST_F(QHMAUploadTest, ARunningUploadKeepsItsTableSendingThroughTheBackground)
{
    strategy(1, { { "code", "0" }, { "wifiSz", "1" } });
    activate();
    // The collector takes the request at once and answers (and stores) once the test lets it.
    const int64_t held = holdRequests({ { "path", "/m/log/v1" }, { "service", "analyticsData" }, { "times", 1 } });
    const auto qhma = QHMA::sharedMA();
    auto pv = QHMAPVObject::create();
    pv->currentPageUrl = "home";
    QHMA::sendPagePv(pv, nullptr);
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    // The upload is running once the collector holds it.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heldRequests(held) == 1; }));

    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidEnterBackgroundNotification);
    EXPECT_TRUE(qhma->performancePVStrategy()->isSendingData());
    // The next page view's send check runs while the upload is still held: it starts nothing.
    pv->currentPageUrl = "wode";
    pv->pin = "demo_promoter";
    QHMA::sendPagePv(pv, nullptr);
    qhma->operateQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(heldRequests(held), 1);
    EXPECT_TRUE(uploads().empty());
    releaseHeld(held);
    settle();
    EXPECT_EQ(uploads().size(), 2u) << "the running batch, then the next";
    const auto pv0 = events("pv");
    ASSERT_EQ(pv0.size(), 2u);
    EXPECT_EQ(pv0[0]["event"].value("ctp", ""), "home");
    EXPECT_EQ(pv0[1]["event"].value("ctp", ""), "wode");
    EXPECT_FALSE(qhma->performancePVStrategy()->isSendingData());
}
