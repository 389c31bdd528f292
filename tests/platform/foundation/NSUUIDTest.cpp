#include "platform/foundation/NSUUID.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/UIDevice.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using namespace platform;

namespace {

TEST(NSUUIDTest, TextFormsAndUniqueness)
{
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const NSUUID uuid;
        const std::string text = uuid.UUIDString();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        const std::string compact = uuid.UUIDStringWithoutDashes();
        ASSERT_EQ(compact.size(), 32u);
        ASSERT_EQ(compact.find('-'), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(NSUUIDTest, ReadingTexts)
{
    const auto parsed = NSUUID::UUIDWithString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(NSUUID::UUIDWithString("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(NSUUID::UUIDWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
    EXPECT_FALSE(NSUUID::UUIDWithString(""));
}

TEST(NSProcessInfoTest, GloballyUniqueStringsDiffer)
{
    NSProcessInfo& info = NSProcessInfo::processInfo();
    EXPECT_NE(info.globallyUniqueString(), info.globallyUniqueString());
    EXPECT_FALSE(info.processName().empty());
}

TEST(DeviceFactsTest, TheDeviceAnswersFromTheCurrentFacts)
{
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_EQ(device.systemName(), "iPhone OS");
    EXPECT_EQ(device.systemVersion(), "8.1.2");
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_EQ(device.machine(), "iPhone6,2");
    EXPECT_EQ(DeviceFacts::current().screenWidth, 320);
    EXPECT_EQ(DeviceFacts::current().screenHeight, 568);
    EXPECT_EQ(DeviceFacts::current().screenScale, 2);

    DeviceFacts older = DeviceFacts::current();
    older.systemVersion = "7.1";
    DeviceFacts::setCurrent(older);
    EXPECT_EQ(device.systemVersion(), "7.1");
    DeviceFacts::resetForTesting();
    EXPECT_EQ(device.systemVersion(), "8.1.2");
}

} // namespace
