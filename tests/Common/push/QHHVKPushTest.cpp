/*
 * Tests how QHHVKPush builds its text without connecting to anything. socketLine gives the line
 * sent for a socketOptType, replyURL gives the acknowledgement URL, and host, port and
 * httpServerAddress give the endpoints chosen by mode. The signed-in StorePhone lets
 * ServiceConfig::current() supply the values the normal mode is compared with.
 */
#include "Common/push/QHHVKPush.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/Common/StorePhone.h"

namespace {

using fieldlark::test::kStoreAccount;
using fieldlark::test::kStorePin;
using fieldlark::test::StorePhone;

// A signed-in application whose services are the compiled-in hosts, for clients that never
// connect.
class QHHVKPushTest : public ::testing::Test {
protected:
    StorePhone phone { kStorePin, kStoreAccount };
};

TEST_F(QHHVKPushTest, TheRegistrationAndHeartbeatLinesCarryTheirValuesAsJSONTextContents)
{
    // The expected values are the inputs escaped as JSON string contents: quote, backslash and
    // newline become two-character escapes.
    const struct {
        const char* name;
        std::string registerId;
        std::string deviceId;
        std::string expectedRegisterId;
        std::string expectedDeviceId;
    } cases[] = {
        { "an escaped pin and a unique text", "%E6%9D%8E%E6%98%A5%E8%8A%B1", "0F0E-12-00000000000000A1",
            "%E6%9D%8E%E6%98%A5%E8%8A%B1", "0F0E-12-00000000000000A1" },
        { "a quote and a backslash cannot end the text", "a\"b\\c", "d\"}\n", "a\\\"b\\\\c", "d\\\"}\\n" },
        { "non-ASCII stays UTF-8", "李春花", "", "李春花", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto push = QHHVKPush::initWithRegisterId(c.registerId, c.deviceId);
        for (const char* type : { "1", "3" }) {
            // Both socketOptType values give the same line apart from the type. The line starts
            // with "{," and ends with a newline.
            EXPECT_EQ(push->socketLine(type),
                "{,\"registerId\":\"" + c.expectedRegisterId
                    + "\",\"registerAppId\":\"com.qh.hvk.fieldlarkmgr\",\"socketOptType\":\"" + type
                    + "\",\"os\":\"iOS\",\"deviceId\":\"" + c.expectedDeviceId + "\"}\n");
        }
    }
}

TEST_F(QHHVKPushTest, AcknowledgementValuesAreEscapedAsQueryValues)
{
    const auto push = QHHVKPush::initWithRegisterId("%E6%9D%8E", "device");
    // The acknowledgement URL is built on the same httpServerAddress that the mode test checks.
    const std::string base = push->httpServerAddress() + "/message/reply?uuid=";
    const struct {
        const char* name;
        std::string uuid;
        long category;
        std::string expectedUuid;
    } cases[] = {
        { "a hexadecimal uuid", "0A1B2C3D4E5F", 60, "0A1B2C3D4E5F" },
        { "characters that would add or change a parameter", "a&socketCategory=99#x", 60,
            "a%26socketCategory%3D99%23x" },
        { "a plus and a space", "a+b c", -10, "a%2Bb%20c" },
        { "a percent", "100%", 0, "100%25" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The uuid is percent-escaped as a query value, and the already-escaped registerId is
        // escaped again, so each % becomes %25. The category is printed in decimal, including
        // negative values.
        EXPECT_EQ(push->replyURL(c.uuid, c.category),
            base + c.expectedUuid
                + "&registerAppId=com.qh.hvk.fieldlarkmgr&registerId=%25E6%259D%258E&type=2&socketCategory="
                + std::to_string(c.category));
    }
}

TEST_F(QHHVKPushTest, EachModeHasItsHostPortAndAcknowledgementBase)
{
    const auto service = QHHVKPush::initWithRegisterId("pin", "device");
    const ServiceConfig config = ServiceConfig::current();
    EXPECT_EQ(service->host(), config.pushHost());
    EXPECT_EQ(service->port(), config.pushPort());
    EXPECT_EQ(service->httpServerAddress(), config.baseURL(ServiceConfig::Role::Delivery));

    // The development mode ignores ServiceConfig and uses developServerHost, with socket port
    // 20003 and HTTP on port 8014.
    const auto develop = QHHVKPush::initWithRegisterIdDeviceIdDevMode("pin", "device", true);
    EXPECT_EQ(develop->host(), QHHVKPush::developServerHost);
    EXPECT_EQ(develop->port(), 20003);
    EXPECT_EQ(develop->httpServerAddress(), std::string("http://") + QHHVKPush::developServerHost + ":8014");
    // Made, not connected.
    EXPECT_TRUE(develop->asyncSocket());
    EXPECT_FALSE(develop->isConnected());
}

} // namespace
