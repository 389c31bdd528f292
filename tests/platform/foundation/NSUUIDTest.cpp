/*
 * Checks identifier and device services. NSUUID makes random identifiers, prints them in upper
 * case and parses the dashed form. NSProcessInfo hands out unique strings. UIDevice answers from
 * the process-wide DeviceFacts record, which a test replaces with setCurrent and restores with
 * resetForTesting. Because that record is shared, each device test resets it before it ends.
 */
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
    // The fixed 4 and the leading 8, 9, A or B are the version and variant digits of a random
    // version 4 UUID. Only upper-case hexadecimal matches.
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
    // All 1000 texts were distinct, so no identifier repeated within the run.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(NSUUIDTest, ReadingTexts)
{
    // Lower-case input is accepted and prints back in upper case.
    const auto parsed = NSUUID::UUIDWithString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Text without dashes, a non-hexadecimal digit and empty text are all refused.
    EXPECT_FALSE(NSUUID::UUIDWithString("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(NSUUID::UUIDWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
    EXPECT_FALSE(NSUUID::UUIDWithString(""));
}

TEST(NSProcessInfoTest, GloballyUniqueStringsDiffer)
{
    NSProcessInfo& info = NSProcessInfo::processInfo();
    // Two calls in a row must return different strings.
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

    // The same device reference reports the new version, so UIDevice reads the current facts on
    // each call rather than keeping a copy.
    DeviceFacts older = DeviceFacts::current();
    older.systemVersion = "7.1";
    DeviceFacts::setCurrent(older);
    EXPECT_EQ(device.systemVersion(), "7.1");
    DeviceFacts::resetForTesting();
    EXPECT_EQ(device.systemVersion(), "8.1.2");
}

// The version is read as a number, never compared as text: "10.0" is later than "8.1.2".
TEST(DeviceFactsTest, TheSystemVersionIsReadAsItsLeadingNumber)
{
    // The number is read like a leading float prefix: "6.1.3" gives 6.1, "8.0b2" gives 8, leading
    // spaces are skipped, and text with no number gives 0. The at-least checks compare that
    // number, so "7.0" meets 7 and "7.1" does not meet 8.
    static const struct {
        const char* name;
        const char* version;
        float number;
        bool atLeast7;
        bool atLeast8;
    } cases[] = {
        { "three parts", "6.1.3", 6.1f, false, false },
        { "the minimum itself", "7.0", 7.0f, true, false },
        { "a bare major", "8", 8.0f, true, true },
        { "the default device", "8.1.2", 8.1f, true, true },
        { "two digits", "10.0", 10.0f, true, true },
        { "empty", "", 0.0f, false, false },
        { "no number", "abc", 0.0f, false, false },
        { "a suffix after the number", "8.0b2", 8.0f, true, true },
        { "leading spaces", "  7.1", 7.1f, true, false },
    };
    const UIDevice& device = UIDevice::currentDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceFacts facts = DeviceFacts::current();
        facts.systemVersion = c.version;
        DeviceFacts::setCurrent(facts);
        EXPECT_EQ(device.systemVersionNumber(), c.number);
        EXPECT_EQ(device.systemVersionIsAtLeast(7), c.atLeast7);
        EXPECT_EQ(device.systemVersionIsAtLeast(8), c.atLeast8);
    }
    DeviceFacts::resetForTesting();
}

} // namespace
