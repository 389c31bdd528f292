// The KW library's reachability announcements on the simulated phone's network: the shared
// Internet probe refreshes its cached status before it posts its public notification, and every
// other probe posts only its own notification and leaves that cache alone.

#include <gtest/gtest.h>

#include "harness/HangGuard.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using fieldlark::test::runUntil;
using platform::NetworkState;

// One notification as an observer saw it: its name, which probe sent it, and the cached status
// `networkStatus` answered at that moment.
struct SeenNotification {
    std::string name;
    const void* probe = nullptr;
    TCOSDKNetworkStatus cachedStatus = TCOSDKNotReachable;
    bool operator==(const SeenNotification&) const = default;
};

class TCOSDKReachabilityNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        device_ = platform::Device::create(folder_.path() / "device").value();
        platform::Device::setCurrent(device_);
        auto made = platform::ApplicationContext::create(folder_.path() / "sandbox", nullptr);
        ASSERT_TRUE(made.hasValue());
        context_ = made.value();
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context_);
        for (const char* name :
            { kTCOSDKPublicReachabilityChangedNotification, kTCOSDKReachabilityChangedNotification })
            platform::NSNotificationCenter::defaultCenter()->addObserver(
                listener_,
                [this, name](const platform::NSNotification& note) {
                    seen_.push_back({ name, note.object.get(), TCOSDKReachability::networkStatus() });
                },
                name);
    }

    void TearDown() override
    {
        platform::NSNotificationCenter::defaultCenter()->removeObserver(listener_.get());
        scope_.reset();
        if (context_)
            context_->end();
        platform::Device::setCurrent(nullptr);
        platform::RunLoop::main().resetForTesting();
    }

    // Sets the network and runs the main loop until every announcement of it has run.
    void switchNetwork(const NetworkState& state)
    {
        seen_.clear();
        device_->network().setState(state);
        ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
    }

    TemporaryDirectory folder_;
    std::shared_ptr<platform::Device> device_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
    std::shared_ptr<int> listener_ = std::make_shared<int>(0);
    std::vector<SeenNotification> seen_;
};

TEST_F(TCOSDKReachabilityNotificationTest, TheSharedProbeRefreshesItsCacheBeforeItPostsThePublicNotification)
{
    device_->network().setState(NetworkState::wifi());
    ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
    ASSERT_EQ(TCOSDKReachability::networkStatus(), TCOSDKReachableViaWiFi) << "the first call makes the shared probe";
    seen_.clear();

    const struct {
        const char* name;
        NetworkState state;
        TCOSDKNetworkStatus status;
    } steps[] = {
        { "offline", NetworkState::offline(), TCOSDKNotReachable },
        { "cellular", NetworkState::cellular(platform::CTRadioAccessTechnologyLTE), TCOSDKReachableViaWWAN },
        { "offline again", NetworkState::offline(), TCOSDKNotReachable },
        { "back on Wi-Fi", NetworkState::wifi(), TCOSDKReachableViaWiFi },
    };
    const void* sharedProbe = nullptr;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        switchNetwork(step.state);
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].name, kTCOSDKPublicReachabilityChangedNotification);
        EXPECT_EQ(seen_[0].cachedStatus, step.status) << "the cache is current when the notification arrives";
        if (!sharedProbe)
            sharedProbe = seen_[0].probe;
        EXPECT_EQ(seen_[0].probe, sharedProbe) << "one shared probe for the process";
        EXPECT_EQ(TCOSDKReachability::networkStatus(), step.status);
    }
}

TEST_F(TCOSDKReachabilityNotificationTest, OtherProbesPostOnlyTheirOwnNotificationAndLeaveTheCache)
{
    device_->network().setState(NetworkState::wifi());
    ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
    ASSERT_EQ(TCOSDKReachability::networkStatus(), TCOSDKReachableViaWiFi);
    auto host = TCOSDKReachability::reachabilityWithHostName("kwopenapi.fieldlark.test");
    auto wifi = TCOSDKReachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(host && wifi);
    ASSERT_TRUE(host->startNotifier());
    ASSERT_TRUE(wifi->startNotifier());

    // A host shares the Internet's flags: both probes announce, each under its own name.
    switchNetwork(NetworkState::cellular(platform::CTRadioAccessTechnologyLTE));
    ASSERT_EQ(seen_.size(), 3u);
    auto from = [&](const void* probe) {
        std::vector<std::string> names;
        for (const auto& note : seen_) {
            if (note.probe == probe)
                names.push_back(note.name);
        }
        return names;
    };
    EXPECT_EQ(from(host.get()), std::vector<std::string> { kTCOSDKReachabilityChangedNotification });
    EXPECT_EQ(from(wifi.get()), std::vector<std::string> { kTCOSDKReachabilityChangedNotification });
    for (const auto& note : seen_) {
        if (note.name == kTCOSDKPublicReachabilityChangedNotification) {
            EXPECT_EQ(note.cachedStatus, TCOSDKReachableViaWWAN);
        }
    }

    // Wi-Fi comes back while the Internet keeps the same flags (held there by the override):
    // only the Wi-Fi probe announces, and the cache keeps the shared probe's status.
    NetworkState wifiBack = NetworkState::wifi();
    wifiBack.internetFlagsOverride
        = platform::kSCNetworkReachabilityFlagsReachable | platform::kSCNetworkReachabilityFlagsIsWWAN;
    switchNetwork(wifiBack);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0],
        (SeenNotification { kTCOSDKReachabilityChangedNotification, wifi.get(), TCOSDKReachableViaWWAN }));
    EXPECT_EQ(wifi->currentReachabilityStatus(), TCOSDKReachableViaWiFi);
    EXPECT_EQ(TCOSDKReachability::networkStatus(), TCOSDKReachableViaWWAN);

    // A stopped probe, and one that is gone, say nothing more.
    wifi->stopNotifier();
    host.reset();
    switchNetwork(NetworkState::offline());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].name, kTCOSDKPublicReachabilityChangedNotification);
    EXPECT_EQ(seen_[0].cachedStatus, TCOSDKNotReachable);
}

} // namespace
