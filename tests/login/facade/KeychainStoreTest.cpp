// The keychain store of the login library on a simulated device: what saving keeps and replaces,
// what the snapshot answers, the device GUID, the first-run rule and the ticket's expiry.

#include "tests/login/facade/FacadeFixture.h"

#include <regex>

#include "platform/device/SSKeychain.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

using FacadeSupport::DeviceSandbox;
using Keychain = KPLoginSSKeychainHelper;

class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        ASSERT_TRUE(sandbox_.isReady());
    }

    static void saveFullLogin(platform::NSDate created, int32_t lifetime = 7200, int32_t refresh = 3600)
    {
        Keychain::saveAccount("promoter", "0123456789abcdef0123456789abcdef", "pin-1", KPLoginBytes { 1, 2, 3, 250 },
            created, lifetime, refresh);
    }

    DeviceSandbox sandbox_;
};

TEST_F(KeychainStoreTest, SavingWritesOnlyWhatIsPresentAndNeverDeletes)
{
    const platform::NSDate created = platform::NSDate::dateWithTimeIntervalSince1970(1767225600);
    saveFullLogin(created);
    // The stored form of the ticket is the URL-safe, unpadded Base64.
    EXPECT_EQ(platform::SSKeychain::passwordForService(Keychain::kLoginService, Keychain::kA2Key), "AQID-g");
    EXPECT_EQ(platform::SSKeychain::passwordForService(Keychain::kLoginService, Keychain::kA2ExpiredTimeKey), "7200");

    struct Case {
        const char* name;
        std::optional<std::string> password;
        std::optional<std::string> pin;
        std::optional<KPLoginBytes> a2;
        int32_t lifetime;
        std::optional<std::string> wantPassword;
        std::optional<std::string> wantPin;
        std::optional<KPLoginBytes> wantA2;
        int32_t wantLifetime;
    };
    const Case cases[] = {
        { "empty password, new pin", "", "pin-2", std::nullopt, 0, "0123456789abcdef0123456789abcdef", "pin-2",
            KPLoginBytes { 1, 2, 3, 250 }, 7200 },
        { "lifetime 0 keeps the stored one", std::nullopt, std::nullopt, KPLoginBytes { 9 }, 0,
            "0123456789abcdef0123456789abcdef", "pin-2", KPLoginBytes { 9 }, 7200 },
        { "negative lifetime keeps it too", std::nullopt, "", KPLoginBytes {}, -5, "0123456789abcdef0123456789abcdef",
            "pin-2", KPLoginBytes { 9 }, 7200 },
        { "new lifetime", "p2", std::nullopt, std::nullopt, 60, "p2", "pin-2", KPLoginBytes { 9 }, 60 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keychain::saveAccount(std::nullopt, c.password, c.pin, c.a2, std::nullopt, c.lifetime, 0);
        EXPECT_EQ(Keychain::getAccount(), "promoter");
        EXPECT_EQ(Keychain::getPassword(), c.wantPassword);
        EXPECT_EQ(Keychain::getPIN(), c.wantPin);
        EXPECT_EQ(Keychain::getA2(), c.wantA2);
        EXPECT_EQ(Keychain::getA2ExpiredInterval(), c.wantLifetime);
        EXPECT_EQ(Keychain::getA2RefreshInterval(), 3600);
        EXPECT_EQ(Keychain::getA2CreateTime(), created);
    }
}

TEST_F(KeychainStoreTest, RemovingAllButTheAccountLeavesAUserWithoutTicket)
{
    saveFullLogin(platform::NSDate::date());
    Keychain::saveAccessToken("token", 30, "refresh", "open", "scope");
    const std::string guid = Keychain::getGUID();
    ASSERT_TRUE(Keychain::removeAllButAccount());
    auto helper = KPLoginKeychainHelper::create();
    EXPECT_TRUE(helper->existUser());
    EXPECT_FALSE(helper->existA2());
    EXPECT_FALSE(helper->getTGTInfo()->pin());
    EXPECT_FALSE(Keychain::getPassword());

    ASSERT_TRUE(Keychain::removeAll());
    EXPECT_FALSE(KPLoginKeychainHelper::create()->existUser());
    // The GUID and the token set outlive both.
    EXPECT_EQ(Keychain::getGUID(), guid);
    EXPECT_EQ(Keychain::getAccessToken(), "token");
    EXPECT_EQ(Keychain::getExpireTime(), 30);
    ASSERT_TRUE(Keychain::removeAllNT());
    EXPECT_FALSE(Keychain::getAccessToken());
}

TEST_F(KeychainStoreTest, GuidIsMadeOnceAsThirtyTwoUpperCaseHexDigits)
{
    EXPECT_FALSE(platform::SSKeychain::passwordForService(Keychain::kGUIDService, Keychain::kGUIDKey));
    const std::string guid = Keychain::getGUID();
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9A-F]{32}"))) << guid;
    EXPECT_EQ(Keychain::getGUID(), guid);
    EXPECT_EQ(KPLoginKeychainHelper::guid(), guid);
    EXPECT_EQ(platform::SSKeychain::passwordForService(Keychain::kGUIDService, Keychain::kGUIDKey), guid);
}

TEST_F(KeychainStoreTest, FirstRunDropsALoginLeftByAnEarlierInstallation)
{
    saveFullLogin(platform::NSDate::date());
    const std::string guid = Keychain::getGUID();
    // The first start of this installation wipes the login but not the GUID, and marks the run.
    auto first = KPLoginClientService::initWithCustomInfo(FacadeSupport::applicationCustomInfo());
    EXPECT_FALSE(first->keychainHelper()->existUser());
    EXPECT_FALSE(first->account());
    EXPECT_EQ(first->tlvInfo()->snapshot().guid(), guid);
    EXPECT_EQ(platform::NSUserDefaults::standardUserDefaults()->stringForKey(KPLoginClientService::kFirstRunKey),
        "KPLogin1strun");

    // Later starts keep what is stored.
    saveFullLogin(platform::NSDate::date());
    auto second = KPLoginClientService::initWithCustomInfo(FacadeSupport::applicationCustomInfo());
    EXPECT_TRUE(second->keychainHelper()->existA2());
    EXPECT_EQ(second->account(), "promoter");
    EXPECT_EQ(second->a2Info()->pin(), "pin-1");

    // A reinstallation is a first run again; the keychain outlived the application.
    sandbox_.reinstall();
    ASSERT_TRUE(Keychain::getPIN());
    auto reinstalled = KPLoginClientService::initWithCustomInfo(FacadeSupport::applicationCustomInfo());
    EXPECT_FALSE(reinstalled->keychainHelper()->existUser());
    EXPECT_FALSE(Keychain::getPIN());
}

TEST_F(KeychainStoreTest, TicketExpiresStrictlyAfterItsLifetime)
{
    auto& loop = platform::RunLoop::main();
    // Creation times are stored to the second.
    const platform::NSDate created = platform::NSDate::dateWithTimeIntervalSince1970(std::floor(loop.now()));
    saveFullLogin(created, 7200, 3600);
    struct Case {
        const char* name;
        double age;
        bool expired;
        bool due;
    };
    const Case cases[] = {
        { "fresh", 10, false, false },
        { "exactly the refresh age", 3600, false, false },
        { "past the refresh age", 3601, false, true },
        { "exactly two hours", 7200, false, true },
        { "two hours and a second", 7201, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loop.setWallClockForTesting(created.timeIntervalSince1970() + c.age);
        auto helper = KPLoginKeychainHelper::create();
        EXPECT_EQ(helper->a2Expired(), c.expired);
        EXPECT_EQ(helper->a2NeedRefresh(), c.due);
    }
    // Without a stored creation time the ticket counts as expired and due.
    ASSERT_TRUE(Keychain::removeA2CreateTime());
    auto helper = KPLoginKeychainHelper::create();
    EXPECT_TRUE(helper->a2Expired());
    EXPECT_TRUE(helper->a2NeedRefresh());
}

} // namespace
