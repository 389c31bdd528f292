/*
 * Checks date formatting and strict parsing against fixed moments, with the run loop's virtual
 * clock set to july2015 so that NSDate::date() and the two-digit-year window do not move.
 * Table-driven cases cover pattern letters, quoted literals, Chinese AM/PM markers, fixed and
 * daylight-saving zones, and the inputs strict parsing refuses. Further tests cover the default
 * zone taken from device facts, time zone name lookup and normalisation, calendar components with
 * month carry, and NSDate's description and clock.
 */
#include "platform/foundation/NSDateFormatter.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

// 2015-07-01 00:30:45.678 UTC, which is 08:30:45.678 in Shanghai.
constexpr double july2015 = 1435710645.678;

NSTimeZone zone(const char* name)
{
    // An unknown name fails the current test but still yields a zero-offset zone, so the remaining
    // checks in that test run.
    std::optional<NSTimeZone> found = NSTimeZone::timeZoneWithName(name);
    EXPECT_TRUE(found.has_value()) << name;
    return found.value_or(NSTimeZone::timeZoneForSecondsFromGMT(0));
}

// Shanghai by default, which every parsing case relies on for its expected epoch seconds.
NSDateFormatter formatter(const char* format, const char* zoneName = "Asia/Shanghai")
{
    NSDateFormatter result;
    result.setDateFormat(format);
    result.setTimeZone(zone(zoneName));
    return result;
}

class NSDateFormatterTest : public ::testing::Test {
protected:
    // Pins now to july2015 for every test of this fixture.
    void SetUp() override { RunLoop::main().resetForTesting(july2015); }
    void TearDown() override
    {
        // Device facts are reset because DefaultsComeFromTheDevice replaces them.
        DeviceFacts::resetForTesting();
        RunLoop::main().resetForTesting();
    }
};

TEST_F(NSDateFormatterTest, Formatting)
{
    // July2015 plus 6 h is 14:30:45 in Shanghai, printed on the twelve-hour clock as 02:30 with
    // the afternoon marker. Time 0 at GMT-0530 is 18:30 on the evening before. Any pattern letter
    // the formatter does not handle, such as E or MMM, empties the whole result instead of being
    // skipped.
    static const struct {
        const char* name;
        const char* format;
        const char* zone;
        double seconds;
        std::string text;
    } cases[] = {
        { "date and time", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", july2015, "2015-07-01 08:30:45" },
        { "same moment in UTC", "yyyy-MM-dd HH:mm:ss", "UTC", july2015, "2015-07-01 00:30:45" },
        { "minutes", "yyyy-MM-dd HH:mm", "Asia/Shanghai", july2015, "2015-07-01 08:30" },
        { "month", "yyyy-MM", "Asia/Shanghai", july2015, "2015-07" },
        { "compact day", "yyyyMMdd", "Asia/Shanghai", july2015, "20150701" },
        { "Chinese literals", "MM月dd日", "Asia/Shanghai", july2015, "07月01日" },
        { "short year", "yy/MM/dd", "Asia/Shanghai", july2015, "15/07/01" },
        { "milliseconds", "yyyy/MM/dd HH:mm:ss:SSS", "Asia/Shanghai", july2015, "2015/07/01 08:30:45:678" },
        { "unpadded fields", "y-M-d H:m:s", "Asia/Shanghai", 1420070400.0 + 3661, "2015-1-1 9:1:1" },
        { "twelve-hour clock, Chinese markers", "hh:mm a", "Asia/Shanghai", july2015 + 6 * 3600, "02:30 下午" },
        { "midnight on the twelve-hour clock", "h a", "UTC", 0.0, "12 上午" },
        { "quoted literal", "yyyy'T'HH''", "UTC", 0.0, "1970T00'" },
        { "the zone's day, not UTC's", "yyyy-MM-dd", "Asia/Shanghai", 1435680000.0 + 1, "2015-07-01" },
        { "before 1970", "yyyy-MM-dd HH:mm:ss", "UTC", -1.5, "1969-12-31 23:59:58" },
        { "fixed offset zone", "HH:mm", "GMT-0530", 0.0, "18:30" },
        { "unsupported letter gives nothing", "EEE yyyy", "UTC", 0.0, "" },
        { "month names are unsupported", "MMM", "UTC", 0.0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh formatter for each case, so no setting carries over from one case to the next.
        EXPECT_EQ(formatter(c.format, c.zone).stringFromDate(NSDate::dateWithTimeIntervalSince1970(c.seconds)), c.text);
    }
}

TEST_F(NSDateFormatterTest, StrictParsing)
{
    // 1435680000 is midnight of 2015-07-01 in Shanghai (july2015 less 08:30:45.678), so patterns
    // that stop at the day or month land there. 15609600 is 1970-07-01 00:00 in Shanghai, 8 hours
    // before that day's UTC midnight. Out-of-range fields, wrong digit counts, non-ASCII digits,
    // leftover text and missing fields are all refused rather than adjusted.
    static const struct {
        const char* name;
        const char* format;
        std::string text;
        std::optional<double> seconds; // nothing: refused
    } cases[] = {
        { "date and time", "yyyy-MM-dd HH:mm:ss", "2015-07-01 08:30:45", 1435710645.0 },
        { "minutes", "yyyy-MM-dd HH:mm", "2015-07-01 08:30", 1435710600.0 },
        { "month only starts on the first", "yyyy-MM", "2015-07", 1435680000.0 },
        { "compact", "yyyyMMdd", "20150701", 1435680000.0 },
        { "missing year is 1970", "MM月dd日", "07月01日", 15609600.0 },
        { "milliseconds", "yyyy/MM/dd HH:mm:ss:SSS", "2015/07/01 08:30:45:678", 1435710645.678 },
        { "leap day", "yyyy-MM-dd", "2016-02-29", 1456675200.0 },
        { "month 13", "yyyy-MM-dd HH:mm:ss", "2015-13-01 00:00:00", std::nullopt },
        { "month 0", "yyyy-MM-dd", "2015-00-01", std::nullopt },
        { "February 30", "yyyy-MM-dd", "2015-02-30", std::nullopt },
        { "no leap day in 2015", "yyyy-MM-dd", "2015-02-29", std::nullopt },
        { "hour 24", "yyyy-MM-dd HH:mm", "2015-07-01 24:00", std::nullopt },
        { "minute 60", "yyyy-MM-dd HH:mm", "2015-07-01 08:60", std::nullopt },
        { "trailing garbage", "yyyy-MM-dd HH:mm:ss", "2015-07-01 08:30:45x", std::nullopt },
        { "trailing blank", "yyyy-MM-dd", "2015-07-01 ", std::nullopt },
        { "seconds missing", "yyyy-MM-dd HH:mm:ss", "2015-07-01 08:30", std::nullopt },
        { "one-digit month under MM", "yyyy-MM-dd", "2015-7-01", std::nullopt },
        { "two-digit year under yyyy", "yyyy-MM-dd", "15-07-01", std::nullopt },
        { "wrong literal", "yyyy-MM-dd", "2015/07/01", std::nullopt },
        { "letters in a field", "yyyy-MM-dd", "2015-0a-01", std::nullopt },
        { "fullwidth digits", "yyyy", "\uFF12\uFF10\uFF11\uFF15", std::nullopt },
        { "empty text", "yyyy-MM-dd", "", std::nullopt },
        { "empty pattern matches only empty text", "", "x", std::nullopt },
        { "one-letter fields take one or two digits", "y-M-d", "2015-7-1", 1435680000.0 },
        { "afternoon marker", "yyyy-MM-dd hh:mm a", "2015-07-01 02:30 下午", 1435732200.0 },
        { "hour 13 on the twelve-hour clock", "hh:mm", "13:00", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NSDate> date = formatter(c.format).dateFromString(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            // Compared within a microsecond because of the fractional seconds in the milliseconds
            // case.
            EXPECT_NEAR(date->timeIntervalSince1970(), *c.seconds, 1e-6);
        }
    }
}

TEST_F(NSDateFormatterTest, TwoDigitYearsFallInTheCenturyEndingTwentyYearsAhead)
{
    // Today is 2015: "34" is 2034, "35" is 1935.
    const NSDateFormatter shortYear = formatter("yy/MM/dd", "UTC");
    const NSDateFormatter fullYear = formatter("yyyy", "UTC");
    // Formatting the parsed date with a four-digit year shows which century the two digits were
    // read into.
    EXPECT_EQ(fullYear.stringFromDate(shortYear.dateFromString("34/01/01").value()), "2034");
    EXPECT_EQ(fullYear.stringFromDate(shortYear.dateFromString("35/01/01").value()), "1935");
}

TEST_F(NSDateFormatterTest, FormatAndParseRoundTripAcrossDaylightSavingChanges)
{
    // New York moves from 01:59:59 EST to 03:00:00 EDT on 2015-03-08 and back on 2015-11-01.
    const NSDateFormatter newYork = formatter("yyyy-MM-dd HH:mm:ss", "America/New_York");
    EXPECT_EQ(newYork.stringFromDate(NSDate::dateWithTimeIntervalSince1970(1425797999.0)), "2015-03-08 01:59:59");
    // 1425798000 is 07:00 UTC, the moment of the change. 02:30 read at EST is 07:30 UTC (03:30
    // EDT), and 01:30 on 2015-11-01 read at EDT is 05:30 UTC. 4102444800 plus 180 days is
    // 2100-06-30 00:00 UTC, which is 20:00 the day before on daylight time.
    EXPECT_EQ(newYork.stringFromDate(NSDate::dateWithTimeIntervalSince1970(1425798000.0)), "2015-03-08 03:00:00");
    // A skipped wall time reads with the offset before the change, landing an hour later.
    EXPECT_EQ(newYork.dateFromString("2015-03-08 02:30:00")->timeIntervalSince1970(), 1425799800.0);
    // A repeated wall time reads as its first occurrence (still on daylight time).
    EXPECT_EQ(newYork.dateFromString("2015-11-01 01:30:00")->timeIntervalSince1970(), 1446355800.0);
    // Far beyond the database's listed transitions the zone's rule still applies.
    EXPECT_EQ(newYork.stringFromDate(NSDate::dateWithTimeIntervalSince1970(4102444800.0 + 180 * 86400)),
        "2100-06-29 20:00:00");
}

TEST_F(NSDateFormatterTest, DefaultsComeFromTheDevice)
{
    NSDateFormatter chinese;
    chinese.setDateFormat("yyyy-MM-dd HH:mm");
    // With no zone set, the formatter takes the device's zone, and NSDate::date() is the virtual
    // now.
    EXPECT_EQ(chinese.timeZone().name(), "Asia/Shanghai");
    EXPECT_EQ(chinese.stringFromDate(NSDate::date()), "2015-07-01 08:30");

    DeviceFacts facts = DeviceFacts::current();
    facts.timeZoneName = "UTC";
    // The new device zone applies to the formatter made next, and TearDown restores the facts.
    DeviceFacts::setCurrent(facts);
    NSDateFormatter utc;
    utc.setDateFormat("yyyy-MM-dd HH:mm");
    EXPECT_EQ(utc.stringFromDate(NSDate::date()), "2015-07-01 00:30");
}

TEST(NSTimeZoneTest, Names)
{
    static const struct {
        const char* name;
        std::optional<int> offset; // at 2015-07-01
        const char* resultName;
    } cases[] = {
        { "Asia/Shanghai", 8 * 3600, "Asia/Shanghai" },
        { "UTC", 0, "UTC" },
        { "GMT", 0, "GMT" },
        { "GMT+8", 8 * 3600, "GMT+0800" },
        { "GMT+08:00", 8 * 3600, "GMT+0800" },
        { "UTC-0530", -(5 * 3600 + 1800), "GMT-0530" },
        { "+0800", 8 * 3600, "GMT+0800" },
        { "Europe/London", 3600, "Europe/London" },
        { "Australia/Sydney", 10 * 3600, "Australia/Sydney" },
        { "Mars/Olympus", std::nullopt, "" },
        { "../etc/passwd", std::nullopt, "" },
        { "/etc/localtime", std::nullopt, "" },
        { "GMT+99", std::nullopt, "" },
        { "", std::nullopt, "" },
    };
    const NSDate july = NSDate::dateWithTimeIntervalSince1970(july2015);
    // In July, London is on summer time (one hour) and Sydney, in its winter, on standard time
    // (ten hours). Offset spellings come back as GMT±HHMM, while path-like, unknown, out-of-range
    // and empty names find no zone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NSTimeZone> zone = NSTimeZone::timeZoneWithName(c.name);
        ASSERT_EQ(zone.has_value(), c.offset.has_value());
        if (zone) {
            EXPECT_EQ(zone->secondsFromGMTForDate(july), *c.offset);
            EXPECT_EQ(zone->name(), c.resultName);
        }
    }
}

TEST(NSCalendarTest, ComponentsAndBack)
{
    const NSCalendar calendar(zone("Asia/Shanghai"));
    const NSDateComponents components = calendar.components(NSDate::dateWithTimeIntervalSince1970(july2015));
    EXPECT_EQ(components.year, 2015);
    EXPECT_EQ(components.month, 7);
    EXPECT_EQ(components.day, 1);
    EXPECT_EQ(components.hour, 8);
    EXPECT_EQ(components.minute, 30);
    EXPECT_EQ(components.second, 45);
    EXPECT_EQ(components.weekday, 4); // a Wednesday

    NSDateComponents start;
    start.year = 2015;
    start.month = 4;
    start.day = 1;
    // Midnight of 2015-04-01 in Shanghai, which is 16:00 UTC on March 31.
    EXPECT_EQ(calendar.dateFromComponents(start)->timeIntervalSince1970(), 1427817600.0);
    // A month past December carries into the next year, as a month list walking backwards needs.
    NSDateComponents carried = start;
    // Month 13 of 2015 becomes January 2016, and month 0 below becomes December 2014.
    carried.month = 13;
    EXPECT_EQ(calendar.components(*calendar.dateFromComponents(carried)).year, 2016);
    carried.month = 0;
    EXPECT_EQ(calendar.components(*calendar.dateFromComponents(carried)).month, 12);
}

TEST(NSDateTest, DescriptionAndClock)
{
    // Not a fixture test, so it sets the clock itself and resets it at the end.
    RunLoop::main().resetForTesting(july2015);
    EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(july2015).description(), "2015-07-01 00:30:45 +0000");
    // -1.5 s is 23:59:58.5 UTC, and the shown second goes toward the earlier time, 58 and not 59.
    EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(-1.5).description(), "1969-12-31 23:59:58 +0000");
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), july2015);
    // The clock moves NSDate::date() forward, so a date fixed at july2015 is now 10 s in the past.
    RunLoop::main().advance(10);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), july2015 + 10);
    EXPECT_DOUBLE_EQ(NSDate::dateWithTimeIntervalSince1970(july2015).timeIntervalSinceNow(), -10);
    RunLoop::main().resetForTesting();
}

} // namespace
