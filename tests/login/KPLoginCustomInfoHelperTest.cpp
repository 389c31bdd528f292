#include "login/KPLoginCustomInfoHelper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "platform/dispatch/RunLoop.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

TEST(KPLoginCustomInfoHelperTest, PacksVersionComponentsLastOneHighest)
{
    const struct {
        const char* name;
        std::optional<std::string> text;
        const char* separator;
        uint32_t packed;
    } cases[] = {
        { "three parts", "8.1.2", ".", 0x02010800 },
        { "one part", "7", ".", 0x07000000 },
        { "two parts", "8.1", ".", 0x01080000 },
        { "four parts", "1.2.3.4", ".", 0x04030201 },
        { "five parts", "1.2.3.4.5", ".", 0 },
        { "empty", "", ".", 0 },
        { "absent", std::nullopt, ".", 0 },
        { "other separator", "10_3", "_", 0x030A0000 },
        { "non-numeric part reads 0", "8.x.2", ".", 0x02000800 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KPLoginCustomInfoHelper::getIntFromString(c.text, c.separator), c.packed);
    }
}

TEST(KPLoginCustomInfoHelperTest, IPv4TextsInNetworkByteOrder)
{
    const uint32_t address = KPLoginCustomInfoHelper::getIntFromIP4("192.168.1.23");
    EXPECT_EQ(ntohl(address), 0xC0A80117u);
    EXPECT_EQ(KPLoginCustomInfoHelper::getIP4FromInt(address), "192.168.1.23");
    for (const std::optional<std::string>& bad :
        { std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("1.2.3"),
            std::optional<std::string>("256.1.1.1"), std::optional<std::string>("host") }) {
        SCOPED_TRACE(bad.value_or("(absent)"));
        EXPECT_EQ(KPLoginCustomInfoHelper::getIntFromIP4(bad), 0u);
    }
}

TEST(KPLoginCustomInfoHelperTest, DateTextRoundTrips)
{
    const auto date = KPLoginCustomInfoHelper::dateFromString(std::string("2015-07-01 08:30:05"));
    ASSERT_TRUE(date);
    EXPECT_EQ(KPLoginCustomInfoHelper::stringFromDate(date), "2015-07-01 08:30:05");
    EXPECT_FALSE(KPLoginCustomInfoHelper::stringFromDate(std::nullopt));
    EXPECT_FALSE(KPLoginCustomInfoHelper::dateFromString(std::nullopt));
    EXPECT_FALSE(KPLoginCustomInfoHelper::dateFromString(std::string()));
    EXPECT_FALSE(KPLoginCustomInfoHelper::dateFromString(std::string("2015-07-01")));
}

// Each test is an application process of its own, so no tap has been accepted yet.
class FastClickTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().resetForTesting(); }

    platform::RunLoop& loop() { return platform::RunLoop::main(); }

    FreshApplicationContext application;
};

TEST_F(FastClickTest, SecondTapWithinTheIntervalIsIgnored)
{
    // Times are milliseconds after the first tap; each row taps once.
    const struct {
        double atMs;
        double intervalMs;
        bool ignored;
    } taps[] = {
        { 0, 500, false },
        { 200, 500, true },
        { 499, -1, true }, // a negative interval means 500 ms
        { 600, 500, false },
        { 900, 500, true }, // measured from the tap at 600, not from the refused ones
        { 1100, 500, false },
        { 1150, 10, false },
    };
    double now = 0;
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.atMs);
        loop().advance((tap.atMs - now) / 1000);
        now = tap.atMs;
        EXPECT_EQ(KPLoginCustomInfoHelper::fastClicked(tap.intervalMs), tap.ignored);
    }
}

// Setting the device's clock back must not block every later tap, and setting it forward must
// not let a quick second tap through.
TEST_F(FastClickTest, DeviceClockChangesDoNotMoveTheGuard)
{
    EXPECT_FALSE(KPLoginCustomInfoHelper::fastClicked());
    loop().setWallClockForTesting(loop().now() - 86400);
    loop().advance(0.6);
    EXPECT_FALSE(KPLoginCustomInfoHelper::fastClicked());

    loop().setWallClockForTesting(loop().now() + 7 * 86400);
    loop().advance(0.1);
    EXPECT_TRUE(KPLoginCustomInfoHelper::fastClicked());
}

} // namespace
