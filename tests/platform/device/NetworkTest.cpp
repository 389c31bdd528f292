/*
 * Tests the test device's simulated network. It covers how Reachability turns
 * SCNetworkReachabilityFlags into a status, and what Reachability, CTTelephonyNetworkInfo,
 * CNCopyCurrentNetworkInfo and NetworkInterfaces report for each NetworkState set through
 * device->network(). State changes reach NetworkMonitor observers, the notification centre and
 * started Reachability notifiers only when the main run loop runs, so the tests drive it with
 * runUntil or runPending before checking. The last tests cover lifetimes: a probe destroyed while
 * its announcement is queued, and probes and telephony objects that outlive the device.
 */
#include "DeviceTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/device/CTTelephonyNetworkInfo.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <arpa/inet.h>

using namespace platform;

namespace {

class NetworkTest : public DeviceTest {
protected:
    // Converts dotted IPv4 text into the 32-bit network-byte-order value that
    // reachabilityWithAddress takes.
    std::uint32_t address(const char* dotted)
    {
        in_addr parsed {};
        inet_pton(AF_INET, dotted, &parsed);
        return parsed.s_addr;
    }
};

// A Wi-Fi state whose internet flags are forced to the given set, so a test can try flag
// combinations that no real state produces.
NetworkState withFlags(SCNetworkReachabilityFlags flags)
{
    NetworkState state = NetworkState::wifi();
    state.internetFlagsOverride = flags;
    return state;
}

TEST_F(NetworkTest, StatusOfFlags)
{
    // Short names keep the table below readable; each one is a single reachability flag bit.
    constexpr auto R = kSCNetworkReachabilityFlagsReachable;
    constexpr auto T = kSCNetworkReachabilityFlagsTransientConnection;
    constexpr auto C = kSCNetworkReachabilityFlagsConnectionRequired;
    constexpr auto OT = kSCNetworkReachabilityFlagsConnectionOnTraffic;
    constexpr auto OD = kSCNetworkReachabilityFlagsConnectionOnDemand;
    constexpr auto I = kSCNetworkReachabilityFlagsInterventionRequired;
    constexpr auto D = kSCNetworkReachabilityFlagsIsDirect;
    constexpr auto W = kSCNetworkReachabilityFlagsIsWWAN;
    // Going by the table, reachable without connection-required counts, with WWAN meaning
    // cellular. Connection-required still counts when the connection starts on traffic or on
    // demand without intervention. Local Wi-Fi also needs the direct flag.
    const struct {
        const char* name;
        SCNetworkReachabilityFlags flags;
        NetworkStatus internet;
        NetworkStatus localWiFi;
    } cases[] = {
        { "nothing", 0, NotReachable, NotReachable },
        { "direct but not reachable", D, NotReachable, NotReachable },
        { "reachable", R, ReachableViaWiFi, NotReachable },
        { "reachable and direct", R | D, ReachableViaWiFi, ReachableViaWiFi },
        { "cellular", R | W, ReachableViaWWAN, NotReachable },
        { "cellular needing a connection", R | W | C | T, ReachableViaWWAN, NotReachable },
        { "connection required", R | C, NotReachable, NotReachable },
        { "connection on traffic", R | C | OT, ReachableViaWiFi, NotReachable },
        { "connection on demand", R | C | OD, ReachableViaWiFi, NotReachable },
        { "on demand but intervention required", R | C | OD | I, NotReachable, NotReachable },
    };
    auto internet = Reachability::reachabilityForInternetConnection();
    auto local = Reachability::reachabilityForLocalWiFi();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The static mappings and a live probe reading the same flags must agree.
        EXPECT_EQ(Reachability::networkStatusForFlags(c.flags), c.internet);
        EXPECT_EQ(Reachability::localWiFiStatusForFlags(c.flags), c.localWiFi);
        device->network().setState(withFlags(c.flags));
        EXPECT_EQ(internet->currentReachabilityStatus(), c.internet) << "a probe reads the state at every query";
        EXPECT_EQ(internet->reachabilityFlags(), c.flags);
        // connectionRequired follows the C bit alone, whatever the status is.
        EXPECT_EQ(internet->connectionRequired(), (c.flags & C) != 0);
    }
}

TEST_F(NetworkTest, WhatTheDeviceReportsInEachNetworkState)
{
    // A default-constructed state has both Wi-Fi and LTE, which the notifier test below also
    // relies on.
    NetworkState both;
    // Cellular with an empty technology string, which the device reports as no technology
    // (nullopt).
    NetworkState silentRadio = NetworkState::cellular("");
    // For each state the table gives the internet and local Wi-Fi statuses, the radio technology,
    // whether Wi-Fi info exists, and en0's address, which is empty when Wi-Fi is off.
    const struct {
        const char* name;
        NetworkState state;
        NetworkStatus internet;
        NetworkStatus localWiFi;
        std::optional<std::string> radio;
        bool wifiInfo;
        std::string en0;
    } cases[] = {
        { "Wi-Fi only", NetworkState::wifi(), ReachableViaWiFi, ReachableViaWiFi, std::nullopt, true, "192.168.1.23" },
        { "Wi-Fi and LTE: the Wi-Fi path wins", both, ReachableViaWiFi, ReachableViaWiFi, CTRadioAccessTechnologyLTE,
            true, "192.168.1.23" },
        { "EDGE", NetworkState::cellular(CTRadioAccessTechnologyEdge), ReachableViaWWAN, NotReachable,
            CTRadioAccessTechnologyEdge, false, "" },
        { "HSDPA", NetworkState::cellular(CTRadioAccessTechnologyHSDPA), ReachableViaWWAN, NotReachable,
            CTRadioAccessTechnologyHSDPA, false, "" },
        { "cellular reporting no technology", silentRadio, ReachableViaWWAN, NotReachable, std::nullopt, false, "" },
        { "flight mode", NetworkState::offline(), NotReachable, NotReachable, std::nullopt, false, "" },
    };
    auto internet = Reachability::reachabilityForInternetConnection();
    auto local = Reachability::reachabilityForLocalWiFi();
    // The host-name probe is expected to follow the internet status in every state.
    auto host = Reachability::reachabilityWithHostName("gw.qihuai.test");
    auto telephony = CTTelephonyNetworkInfo::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->network().setState(c.state);
        EXPECT_EQ(internet->currentReachabilityStatus(), c.internet);
        EXPECT_EQ(host->currentReachabilityStatus(), c.internet);
        EXPECT_EQ(local->currentReachabilityStatus(), c.localWiFi);
        EXPECT_EQ(telephony->currentRadioAccessTechnology(), c.radio);
        // The carrier is the same in every state, flight mode included.
        EXPECT_EQ(telephony->subscriberCellularProvider()->carrierName, "Fieldlark Mobile");
        std::optional<nlohmann::json> info = CNCopyCurrentNetworkInfo("en0");
        EXPECT_EQ(info.has_value(), c.wifiInfo);
        if (info) {
            EXPECT_EQ((*info)[kCNNetworkInfoKeySSID], "fieldlark-wifi");
            EXPECT_EQ((*info)[kCNNetworkInfoKeyBSSID], "a0:b1:c2:d3:e4:f5");
        }
        EXPECT_EQ(NetworkInterfaces::ipv4AddressOfInterface("en0"), c.en0);
        // The loopback interface comes first in every state, offline included.
        EXPECT_EQ(NetworkInterfaces::addresses().front().name, "lo0");
        EXPECT_EQ(NetworkInterfaces::hardwareAddress("en0"),
            (std::array<std::uint8_t, 6> { 0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e }))
            << "the chip's address stays when the network goes";
    }
    // After the loop the state is offline; the cellular interface gives no Wi-Fi info.
    EXPECT_FALSE(CNCopyCurrentNetworkInfo("pdp_ip0"));
}

TEST_F(NetworkTest, ProbeTargets)
{
    // An empty host name gives no probe at all.
    EXPECT_EQ(Reachability::reachabilityWithHostName(""), nullptr);
    // Offline, so only targets that need no network can report reachable.
    device->network().setState(NetworkState::offline());
    // target() gives the address back in dotted form, only the link-local case counts as local
    // Wi-Fi, and loopback stays reachable with no network.
    const struct {
        const char* name;
        const char* dotted;
        NetworkStatus offline;
        bool localWiFi;
    } cases[] = {
        { "any address", "0.0.0.0", NotReachable, false },
        { "link-local", "169.254.3.4", NotReachable, true },
        { "loopback is always there", "127.0.0.1", ReachableViaWiFi, false },
        { "a LAN host", "192.168.1.2", NotReachable, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = Reachability::reachabilityWithAddress(address(c.dotted));
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->target(), c.dotted);
        EXPECT_EQ(probe->isLocalWiFi(), c.localWiFi);
        EXPECT_EQ(probe->currentReachabilityStatus(), c.offline);
    }
}

TEST_F(NetworkTest, StateChangesAreAnnouncedOnTheMainQueueToObserversAndTheCentre)
{
    std::vector<NetworkState> seen;
    NetworkMonitor::ObserverId second = 0;
    // The first observer removes the second while this change is being delivered, and the second
    // must then not be called for it.
    device->network().addObserver([&](const NetworkState& state) {
        seen.push_back(state);
        device->network().removeObserver(second);
    });
    // second is assigned after the first lambda captured it by reference, so the removal sees the
    // real id.
    second = device->network().addObserver([&](const NetworkState&) { ADD_FAILURE() << "removed before its turn"; });

    std::vector<nlohmann::json> posted;
    // This object only serves as the observer's identity, so the observer can be removed at the
    // end.
    auto listener = std::make_shared<int>(0);
    NSNotificationCenter::defaultCenter()->addObserver(
        listener, [&](const NSNotification& note) { posted.push_back(note.userInfo); },
        DeviceNetworkStateDidChangeNotification);

    device->network().setState(NetworkState::cellular(CTRadioAccessTechnologyEdge));
    EXPECT_TRUE(seen.empty()) << "nothing is announced on the caller's stack";
    // Announcements run from the main run loop, and runUntil spins it until the observer has
    // fired.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0].radioAccessTechnology, CTRadioAccessTechnologyEdge);
    ASSERT_EQ(posted.size(), 1u);
    // The notification's userInfo carries the new state as JSON under keys such as wifi and
    // radioAccessTechnology.
    EXPECT_EQ(posted[0]["wifi"], false);
    EXPECT_EQ(posted[0]["radioAccessTechnology"], CTRadioAccessTechnologyEdge);

    // Setting an equal state again must announce nothing, even after the pending work runs.
    device->network().setState(NetworkState::cellular(CTRadioAccessTechnologyEdge));
    RunLoop::main().runPending();
    EXPECT_EQ(seen.size(), 1u) << "an unchanged state is not announced";
    // Removed so that a later change cannot call a lambda whose captured locals are gone.
    NSNotificationCenter::defaultCenter()->removeObserver(listener.get());
}

TEST_F(NetworkTest, ANotifierAnnouncesChangesOfItsOwnFlagsOnly)
{
    device->network().setState(NetworkState()); // Wi-Fi and LTE
    auto internet = Reachability::reachabilityForInternetConnection();
    auto local = Reachability::reachabilityForLocalWiFi();
    // Notifiers must be running before a change, because each one compares its own flags before
    // and after.
    ASSERT_TRUE(internet->startNotifier());
    ASSERT_TRUE(local->startNotifier());
    EXPECT_TRUE(internet->startNotifier()) << "starting twice is harmless";

    std::vector<std::string> events;
    // Only the internet probe gets a handler, so changes on the local probe show up only as
    // notifications.
    internet->setReachabilityChangedHandler([&](Reachability& probe, SCNetworkReachabilityFlags flags) {
        events.push_back("handler " + std::to_string(flags) + " " + std::to_string(probe.currentReachabilityStatus()));
    });
    auto listener = std::make_shared<int>(0);
    NSNotificationCenter::defaultCenter()->addObserver(
        listener,
        [&](const NSNotification& note) {
            // The notification's object tells which probe posted it.
            const void* sender = note.object.get();
            events.push_back(sender == internet.get() ? "posted internet"
                    : sender == local.get()           ? "posted local"
                                                      : "posted other");
        },
        kReachabilityChangedNotification);

    // Runs the main loop until nothing is queued, so every announcement of a change has been
    // delivered.
    auto settle = [&] { fieldlark::test::runUntil([] { return RunLoop::main().isIdle(); }); };

    // The default state with another SSID leaves the flags of both probes unchanged, so nothing is
    // posted.
    NetworkState otherWifi;
    otherWifi.wifiSSID = "another network";
    device->network().setState(otherWifi);
    settle();
    EXPECT_TRUE(events.empty()) << "same flags for both probes";

    device->network().setState(NetworkState::cellular(CTRadioAccessTechnologyLTE));
    settle();
    // Both probes change on the move to cellular. The internet probe calls its handler, then
    // posts, and then the local probe posts. The handler string records the flags and status
    // exactly as the handler formats them.
    std::vector<std::string> expected = { "handler 262146 2", "posted internet", "posted local" };
    EXPECT_EQ(events, expected);

    events.clear();
    device->network().setState(NetworkState::cellular(CTRadioAccessTechnologyEdge));
    settle();
    EXPECT_TRUE(events.empty()) << "a new radio technology alone changes no flags";

    // After stopNotifier, only the local probe reports the return to Wi-Fi.
    internet->stopNotifier();
    device->network().setState(NetworkState::wifi());
    settle();
    EXPECT_EQ(events, std::vector<std::string> { "posted local" }) << "a stopped probe is silent";
    NSNotificationCenter::defaultCenter()->removeObserver(listener.get());
}

TEST_F(NetworkTest, AProbeGoneBeforeItsAnnouncementRunsIsNotCalled)
{
    bool called = false;
    {
        // The probe is destroyed at the end of this block while its announcement of the offline
        // change is still queued, and running the queue afterwards must not call its handler.
        auto probe = Reachability::reachabilityForInternetConnection();
        probe->setReachabilityChangedHandler([&](Reachability&, SCNetworkReachabilityFlags) { called = true; });
        ASSERT_TRUE(probe->startNotifier());
        device->network().setState(NetworkState::offline());
    }
    fieldlark::test::runUntil([] { return RunLoop::main().isIdle(); });
    EXPECT_FALSE(called);
}

TEST_F(NetworkTest, AProbeOutlivingItsDeviceReadsNoFlags)
{
    auto probe = Reachability::reachabilityForInternetConnection();
    auto telephony = CTTelephonyNetworkInfo::create();
    // Wi-Fi at first, so the reads below differ from what the live device gave.
    ASSERT_EQ(probe->currentReachabilityStatus(), ReachableViaWiFi);
    device->network().setState(NetworkState::offline()); // an announcement still queued
    // Clears the current device before releasing the fixture's one, which leaves probe and
    // telephony with no device and an announcement still queued.
    Device::setCurrent(nullptr);
    device.reset();

    // A non-zero start value: getFlags must report failure, and afterwards the flags read 0 and
    // the status reads not reachable.
    SCNetworkReachabilityFlags flags = 99;
    EXPECT_FALSE(probe->getFlags(&flags));
    EXPECT_EQ(probe->reachabilityFlags(), 0u);
    EXPECT_EQ(probe->currentReachabilityStatus(), NotReachable);
    EXPECT_FALSE(probe->startNotifier());
    EXPECT_FALSE(telephony->currentRadioAccessTechnology());
    EXPECT_FALSE(telephony->subscriberCellularProvider());
    // Draining the queue with the device gone is expected to run to idle without failing.
    fieldlark::test::runUntil([] { return RunLoop::main().isIdle(); });
}

} // namespace
