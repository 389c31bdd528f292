/*
 * Tests the server-time record kept per signed-in pin, using a phone from UtilitiesTest. Each test
 * signs a pin in and calls initCurrentPinTime to bind the manager to that pin. It then reads and
 * writes the current server time and the delivery and message request times. The checks cover
 * these points: an unrecorded value reads as "0"; currentStoreTime falls back to the device clock
 * when no usable server time is recorded; each pin's times sit in their own dictionary in the
 * standard user defaults; and entries of the wrong JSON kind read as no time.
 */
#include "tests/Common/UtilitiesPhone.h"

#include "Common/CurrentServerTimeManager.h"
#include "platform/foundation/NSDate.h"

using fieldlark::test::UtilitiesTest;

namespace {

class ServerTimeTest : public UtilitiesTest {
protected:
    // Signing in must come first because initCurrentPinTime takes the pin from the login library's
    // ticket record. Calling bind again with another pin rebinds the manager, which the two-user
    // test relies on.
    void bind(const std::string& pin)
    {
        signIn(pin);
        times->initCurrentPinTime();
    }

    // gtest initialises this member when it constructs the fixture, which happens before SetUp
    // launches the application.
    const std::shared_ptr<CurrentServerTimeManager> times = CurrentServerTimeManager::sharedCurrentServerTimeManager();
};

} // namespace

TEST_F(ServerTimeTest, ANeverSeenUserReadsZeroAndTheStoresUseTheDeviceClock)
{
    bind("never seen 用户");
    // The pin holds spaces and non-ASCII characters. The manager binds to the percent-escaped
    // form, with each space as %20 and each UTF-8 byte of the other characters as a %XX triple.
    EXPECT_EQ(times->userPin(), "never%20seen%20%E7%94%A8%E6%88%B7") << "bound to the escaped pin";
    EXPECT_EQ(times->getCurrentServerTime(), "0");
    EXPECT_EQ(times->getDeliveryLastRequestTime(), "0");
    EXPECT_EQ(times->getMessageLastRequestTime(), "0");
    // With no server time recorded, the store time is the virtual wall clock itself. The 30-second
    // advance shows that it is read live each call.
    EXPECT_EQ(times->currentStoreTime(), platform::NSDate::date().timeIntervalSince1970());
    advance(30);
    EXPECT_EQ(times->currentStoreTime(), platform::NSDate::date().timeIntervalSince1970()) << "the clock runs";
}

TEST_F(ServerTimeTest, StoreTimeIsTheRecordedServerTimeInSecondsAndDoesNotRun)
{
    bind("store_time_user");
    // A seconds value of -1 marks the case where the recorded text is not read as a time, so the
    // device clock is expected instead. For example, "12" milliseconds gives 0.012 s.
    const struct {
        const char* name;
        std::string recorded;
        double seconds;
    } cases[] = {
        { "twelve milliseconds", "12", 0.012 },
        { "a login's server time", "1765526400123", 1765526400.123 },
        { "one character reads as no time", "5", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        times->setCurrentServerTime(c.recorded);
        EXPECT_EQ(times->getCurrentServerTime(), c.recorded);
        const double expected = c.seconds < 0 ? platform::NSDate::date().timeIntervalSince1970() : c.seconds;
        EXPECT_DOUBLE_EQ(times->currentStoreTime(), expected);
        // An hour passing on the virtual clock must not move a recorded store time. The fallback
        // case is not rechecked because the clock it follows has moved.
        advance(3600);
        if (c.seconds >= 0) {
            EXPECT_DOUBLE_EQ(times->currentStoreTime(), expected);
        }
    }
    times->setCurrentServerTime(std::nullopt);
    EXPECT_EQ(times->getCurrentServerTime(), "0") << "setting nothing deletes the entry";
}

TEST_F(ServerTimeTest, TwoUsersKeepSeparateRecordsWrittenThroughAtOnce)
{
    bind("user_a");
    times->setCurrentServerTime("1765526400000");
    times->setDeliveryLastRequestTime("1765526401000");
    times->setMessageLastRequestTime("1765526402000");

    bind("user_b");
    EXPECT_EQ(times->getDeliveryLastRequestTime(), "0");
    EXPECT_EQ(times->getCurrentServerTime(), "0");
    times->setDeliveryLastRequestTime("1765999999000");

    // Both records are on disk: a fresh reader of the same file sees them.
    const auto reader = platform::NSUserDefaults::create(defaults()->file());
    // The key names, including messageRequestTiem, are the ones the manager writes. A new defaults
    // object over the same file sees both records, so each setter wrote through to disk at once.
    // user_b's record holds only the one key it set.
    EXPECT_EQ(reader->dictionaryForKey("user_a"),
        (nlohmann::json { { "currentServerTime", "1765526400000" }, { "lastRequestTime", "1765526401000" },
            { "messageRequestTiem", "1765526402000" } }));
    EXPECT_EQ(reader->dictionaryForKey("user_b"), (nlohmann::json { { "lastRequestTime", "1765999999000" } }));

    bind("user_a");
    EXPECT_EQ(times->getDeliveryLastRequestTime(), "1765526401000") << "A's times are back";
    EXPECT_EQ(times->getMessageLastRequestTime(), "1765526402000");

    // Removing the delivery time deletes only that key. The current server time stays as it was.
    times->removeDeliveryLastRequestTime();
    EXPECT_EQ(times->getDeliveryLastRequestTime(), "0");
    EXPECT_EQ(times->getCurrentServerTime(), "1765526400000");
    // removeAllTime empties the bound user's dictionary but leaves it as an empty object, and it
    // does not touch user_b's record.
    times->removeAllTime();
    EXPECT_EQ(defaults()->dictionaryForKey("user_a"), nlohmann::json::object()) << "an empty record stays";
    EXPECT_EQ(defaults()->dictionaryForKey("user_b"), (nlohmann::json { { "lastRequestTime", "1765999999000" } }));
}

TEST_F(ServerTimeTest, AnEntryOfTheWrongKindReadsAsNoTime)
{
    bind("damaged_record");
    // The record is damaged behind the manager's back, with a number and an array where text is
    // expected.
    defaults()->setObject(nlohmann::json { { "currentServerTime", 1765526400000 },
                              { "lastRequestTime", nlohmann::json::array() } },
        "damaged_record");
    EXPECT_EQ(times->getCurrentServerTime(), "0");
    EXPECT_EQ(times->getDeliveryLastRequestTime(), "0");
    // Writing into the damaged record succeeds, and the numeric currentServerTime beside it is
    // kept unchanged.
    times->setMessageLastRequestTime("7");
    EXPECT_EQ(times->getMessageLastRequestTime(), "7");
    EXPECT_EQ(defaults()->dictionaryForKey("damaged_record")->value("currentServerTime", nlohmann::json()),
        1765526400000)
        << "other entries are left as they are";
}
