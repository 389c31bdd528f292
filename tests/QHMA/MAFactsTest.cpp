/*
 * Tests the QHMA facts and strategies against the simulated device, not the host. The fixture
 * keeps a fresh application context. Its helpers set the network state through Device and the
 * system version through DeviceFacts, and its destructor restores both. The tests cover
 * getNetWorkType's choice between radio technology and reachability flags, and MACheckNetwork's
 * texts and main-queue notifications to a receiver held by lifetime. They also cover device and
 * user-default facts, and MAStrategy's parsing of a kept answer, with defaults and a line count
 * chosen by network.
 */
#include "QHMA/MAUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "QHMA/MACheckNetwork.h"
#include "QHMA/MAReachability.h"
#include "QHMA/MAStrategy.h"
#include "QHMA/QHMA.h"
#include "QHMA/UIDeviceMACategory.h"
#include "harness/HangGuard.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

using platform::NetworkState;

// An application process on the current device, whose network and device facts each test sets;
// both are put back afterwards.
class MAFactsTest : public ::testing::Test {
protected:
    // Restoring here means the next test starts from the default network and facts, whatever this
    // one set.
    ~MAFactsTest() override
    {
        platform::Device::current()->network().setState(NetworkState());
        platform::DeviceFacts::resetForTesting();
    }

    static void setNetwork(NetworkState state) { platform::Device::current()->network().setState(std::move(state)); }

    // Copies the current facts and changes only the version, so the other simulated facts stay as
    // they were.
    static void setSystemVersion(const std::string& version)
    {
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = version;
        platform::DeviceFacts::setCurrent(facts);
    }

    FreshApplicationContext application;
};

// A cellular state whose internet reachability flags are forced, so a case can reach the branches
// that depend only on the flags.
NetworkState maFactsWithFlags(platform::SCNetworkReachabilityFlags flags, std::string technology = {})
{
    NetworkState state = NetworkState::cellular(std::move(technology));
    state.internetFlagsOverride = flags;
    return state;
}

} // namespace

TEST_F(MAFactsTest, TheNetworkTypeFollowsTheRadioAndTheSystem)
{
    using namespace platform;
    const auto reachable = kSCNetworkReachabilityFlagsReachable;
    const auto wwan = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
    struct Case {
        const char* name;
        std::string systemVersion;
        NetworkState state;
        std::string type;
    };
    // The default state is Wi-Fi together with an LTE cell.
    NetworkState both; // Wi-Fi and an LTE cell at once
    const Case cases[] = {
        { "LTE", "8.1.2", NetworkState::cellular(CTRadioAccessTechnologyLTE), "4G" },
        { "EDGE", "8.1.2", NetworkState::cellular(CTRadioAccessTechnologyEdge), "2G" },
        { "GPRS", "7.0", NetworkState::cellular(CTRadioAccessTechnologyGPRS), "2G" },
        { "WCDMA", "8.1.2", NetworkState::cellular(CTRadioAccessTechnologyWCDMA), "3G" },
        { "HSDPA", "8.1.2", NetworkState::cellular(CTRadioAccessTechnologyHSDPA), "3G" },
        { "Wi-Fi with cellular", "8.1.2", both, "WIFI" },
        { "Wi-Fi only", "8.1.2", NetworkState::wifi(), "WIFI" },
        { "flight mode", "8.1.2", NetworkState::offline(), "" },
        { "LTE below 7.0: the flags decide", "6.1", NetworkState::cellular(CTRadioAccessTechnologyLTE), "2G" },
        { "no technology reported", "8.1.2", maFactsWithFlags(wwan), "2G" },
        { "transient cellular below 7.0", "6.1",
            maFactsWithFlags(wwan | kSCNetworkReachabilityFlagsTransientConnection, CTRadioAccessTechnologyLTE), "3G" },
        { "transient but connection required", "6.1",
            maFactsWithFlags(
                wwan | kSCNetworkReachabilityFlagsTransientConnection | kSCNetworkReachabilityFlagsConnectionRequired),
            "2G" },
        { "connection required", "8.1.2", maFactsWithFlags(reachable | kSCNetworkReachabilityFlagsConnectionRequired),
            "" },
        { "on demand", "8.1.2",
            maFactsWithFlags(reachable | kSCNetworkReachabilityFlagsConnectionRequired
                | kSCNetworkReachabilityFlagsConnectionOnDemand),
            "WIFI" },
        { "on traffic needing intervention", "8.1.2",
            maFactsWithFlags(reachable | kSCNetworkReachabilityFlagsConnectionRequired
                | kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsInterventionRequired),
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSystemVersion(c.systemVersion);
        setNetwork(c.state);
        EXPECT_EQ(MAUtils::getNetWorkType(), c.type);
    }
}

TEST_F(MAFactsTest, StatusTextsSayWhetherAConnectionIsRequired)
{
    struct Case {
        MANetworkStatus status;
        bool connectionRequired;
        std::string text;
    };
    // The 2G text has no spaces. An unknown status such as 9 gives an empty text.
    const Case cases[] = {
        { MANotReachable, true, "Access Not Available" },
        { MAReachableViaWiFi, false, "Reachable WiFi" },
        { MAReachableVia4G, false, "Reachable 4G" },
        { MAReachableVia3G, false, "Reachable WWAN" },
        { MAReachableVia2G, false, "ReachableVia2G" },
        { MAReachableViaWiFi, true, "Reachable WiFi, Connection Required" },
        { static_cast<MANetworkStatus>(9), true, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MACheckNetwork::statusText(c.status, c.connectionRequired), c.text);
    }

    // A receiver that asked hears the three probes once each as they start, and nothing once gone.
    setNetwork(NetworkState::cellular(platform::CTRadioAccessTechnologyLTE));
    // The int is only a lifetime token: the callback is not called once its owner is gone.
    auto receiver = std::make_shared<int>(0);
    std::vector<std::string> heard;
    const auto network = MACheckNetwork::sharedMACheckNetwork();
    network->startNotificationWithTarget(receiver, [&](const std::string& text, int) { heard.push_back(text); });
    EXPECT_EQ(heard, (std::vector<std::string> { "Reachable 4G", "Reachable 4G", "Access Not Available" }));

    // A change is announced on the main queue: each probe whose flags changed reports again.
    setNetwork(NetworkState::wifi());
    // The switch to Wi-Fi is announced on the main queue, and runUntil runs the queue until three
    // more texts arrive, all Wi-Fi.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heard.size() >= 6; }));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Reachable WiFi"), 3);
    receiver.reset();
    setNetwork(NetworkState::offline());
    // The announcements of that change are on the main queue before this marker.
    bool announced = false;
    // The marker is posted after the offline change's announcements, so once it runs, any call to
    // the dropped receiver would already have been counted.
    platform::RunLoop::main().post([&] { announced = true; });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return announced; }));
    EXPECT_EQ(heard.size(), 6u) << "a receiver that has gone hears nothing";
    // configureInfoByReachability returns the text directly and calls no receiver.
    EXPECT_EQ(network->configureInfoByReachability(MAReachability::reachabilityForInternetConnection()),
        "Access Not Available");
    EXPECT_EQ(heard.size(), 6u);
}

TEST_F(MAFactsTest, DeviceFactsAreThePhonesNotTheHosts)
{
    // These come from the simulated phone's facts. The machine names x86_64 and i386 both map to
    // the fixed simulator text.
    EXPECT_EQ(MAUtils::machineName(), "iPhone6,2");
    EXPECT_EQ(MAUtils::getResolution(), "640*1136");
    EXPECT_EQ(MAUtils::getDeviceModel(), "iPhone");
    EXPECT_EQ(MAUtils::getOSVersion(), "8.1.2");
    EXPECT_EQ(UIDeviceMACategory::macaddress(platform::UIDevice::currentDevice()), "021A2B3C4D5E");
    for (const char* simulator : { "x86_64", "i386" }) {
        auto facts = platform::DeviceFacts::current();
        facts.machine = simulator;
        platform::DeviceFacts::setCurrent(facts);
        EXPECT_EQ(MAUtils::machineName(), "iPhone Simultator");
    }
    // The identifier is 40 characters long and the same on every call.
    EXPECT_EQ(MAUtils::getOpenUDID().size(), 40u);
    EXPECT_EQ(MAUtils::getOpenUDID(), MAUtils::getOpenUDID());
    EXPECT_EQ(MAUtils::getClientVersion(), "1.0");

    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    // An integer default comes back as decimal text. An absent key gives nothing.
    defaults->setObject(1436112000000LL, "number");
    EXPECT_EQ(MAUtils::getUserDefaultValueWithKey("number"), "1436112000000");
    EXPECT_FALSE(MAUtils::getUserDefaultValueWithKey("absent"));
    // There is no pin until kUserEnPin holds ciphertext, which is then decrypted.
    EXPECT_FALSE(MAUtils::getUserPin());
    defaults->setObject("L0kWqgtMiIBQF4s5bLDAoP==", "kUserEnPin");
    EXPECT_EQ(MAUtils::getUserPin(), "李春花");
    // A plain string gives nothing. An object gives compact JSON with its slash escaped.
    EXPECT_FALSE(MAUtils::stringFromJson("a text"));
    EXPECT_EQ(MAUtils::stringFromJson({ { "a", "b/c" } }), R"({"a":"b\/c"})");
}

TEST_F(MAFactsTest, StrategiesLoadFromTheKeptAnswerWithDefaults)
{
    struct Case {
        const char* name;
        std::optional<nlohmann::json> answer;
        std::int32_t wifiLines;
        std::int32_t g3Interval;
        bool enabled;
        std::string version;
    };
    // Defaults: 20 Wi-Fi lines, a 3G interval of 60, sending enabled and version "0.0". Only
    // string values are read, and their leading digits parsed: " 35 rows" gives 35 and "ok" gives
    // 0. Sending stays on unless ret is present as a string, and then it is on only for "1".
    // Number-typed values and an answer that is not an object are ignored. The sending and
    // deleting flags and the failed timestamp always start clear.
    const Case cases[] = {
        { "nothing kept", std::nullopt, 20, 60, true, "0.0" },
        { "all texts", nlohmann::json { { "wifiSz", "50" }, { "g3Int", "120" }, { "ret", "1" }, { "v", "2.1" } }, 50,
            120, true, "2.1" },
        { "switched off", nlohmann::json { { "ret", "0" } }, 20, 60, false, "0.0" },
        { "loading accepts only 1", nlohmann::json { { "ret", "2" } }, 20, 60, false, "0.0" },
        { "numbers are ignored", nlohmann::json { { "wifiSz", 50 }, { "ret", 0 }, { "v", 3 } }, 20, 60, true, "0.0" },
        { "leading digits", nlohmann::json { { "wifiSz", " 35 rows" }, { "g3Int", "ok" } }, 35, 0, true, "0.0" },
        { "not an object", nlohmann::json::array({ 1 }), 20, 60, true, "0.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto strategy = MAStrategy::loadFromAnswer(c.answer);
        EXPECT_EQ(strategy->sendMinLinesWifi(), c.wifiLines);
        EXPECT_EQ(strategy->sendMinInterval3G(), c.g3Interval);
        EXPECT_EQ(strategy->isSendEnabled(), c.enabled);
        EXPECT_EQ(strategy->strategyVersion(), c.version);
        EXPECT_FALSE(strategy->isSendingData());
        EXPECT_FALSE(strategy->isDeletingData());
        EXPECT_EQ(strategy->lastFailedTimestamp(), 0);
    }
    // handleLinesStratege parses the named key. handleIntervalStratege falls back to 60 when its
    // key is missing.
    EXPECT_EQ(QHMA::handleLinesStratege("g2Sz", { { "g2Sz", "7" } }), 7);
    EXPECT_EQ(QHMA::handleIntervalStratege("g2Int", { { "g2Sz", "7" } }), 60);

    const auto strategy = MAStrategy::loadFromAnswer(
        nlohmann::json { { "wifiSz", "50" }, { "g4Sz", "40" }, { "g3Sz", "30" }, { "g2Sz", "10" } });
    const std::pair<NetworkState, std::int32_t> byNetwork[] = {
        { NetworkState::wifi(), 50 },
        { NetworkState::cellular(platform::CTRadioAccessTechnologyLTE), 40 },
        { NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA), 30 },
        { NetworkState::cellular(platform::CTRadioAccessTechnologyEdge), 10 },
        { NetworkState::offline(), 20 },
    };
    // The current network picks wifiSz, g4Sz, g3Sz or g2Sz. Offline falls back to the default of
    // 20.
    for (const auto& [state, lines] : byNetwork) {
        setNetwork(state);
        EXPECT_EQ(strategy->getMinLinesByNetwork(), lines);
    }
}
