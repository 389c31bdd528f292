/*
 * Tests the message row's time text and its filled-in state. The first test sets a time zone and a
 * wall clock for each case through setPhoneClock. It then checks what getMessageTime makes of
 * messageDateFromString: the time of day for today, "昨天" for the device's previous calendar day, a
 * short year/month/day for anything older, and empty text for absent or malformed input. The
 * second test fills a fresh cell from a MsgModel for each notice kind. It checks the placeholder
 * picture, the labels, the empty time text and the separator's frame. Device facts, the main run
 * loop and the image catalogue are process-wide, so each fixture sets them up and resets them
 * around every test.
 */
#include "modules/tasks/MsgCell.h"

#include <gtest/gtest.h>

#include "Common/models/MsgModel.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/libs/SDWebImageManager.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/Common/SignedInPhone.h"

namespace {

// The row's time text on a phone whose wall clock and time zone are fixed.
class MsgCellTimeTextTest : public ::testing::Test {
protected:
    // Device facts and the main run loop outlive the test, so both are reset here; otherwise a
    // later test would inherit the last case's zone and clock.
    void TearDown() override
    {
        platform::DeviceFacts::resetForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    // Only the zone changes; every other device fact is kept from the current ones. The run loop
    // is reset before the clock is set, so each case starts from its own wall clock and not from
    // one left by the case before.
    static void setPhoneClock(const char* zone, double utcSeconds)
    {
        platform::DeviceFacts facts = platform::DeviceFacts::current();
        facts.timeZoneName = zone;
        platform::DeviceFacts::setCurrent(facts);
        platform::RunLoop::main().resetForTesting();
        platform::RunLoop::main().setWallClockForTesting(utcSeconds);
    }
};

} // namespace

TEST_F(MsgCellTimeTextTest, TodayAndYesterdayAreTheDevicesCalendarDates)
{
    // The wall clocks, as UTC seconds.
    constexpr double shanghaiNine = 1773104400; // 2026-03-10 09:00 in Shanghai
    // This clock and the next one test the day boundary from both sides in local time, where the
    // UTC date disagrees with the local one.
    constexpr double shanghaiAfterMidnight = 1773072300; // 2026-03-10 00:05 in Shanghai, still the 9th in UTC
    constexpr double shanghaiBeforeMidnight = 1773158340; // 2026-03-10 23:59 in Shanghai, the 10th in UTC too
    constexpr double newYorkHalfPastMidnight = 1773117000; // 2026-03-10 00:30 in New York
    // This clock tests the short day: the previous local day had 23 hours, so "yesterday" can't be
    // computed as a fixed 24 hours back.
    constexpr double newYorkAfterTheChange = 1773030600; // 2026-03-09 00:30, the clocks went forward on the 8th
    constexpr double newYorkLateEvening = 1773201000; // 2026-03-10 23:50 in New York
    // publishTime is optional, so an absent value ("nothing") is tested apart from an empty string
    // ("empty text"); shown is the exact expected label text.
    static const struct {
        const char* name;
        const char* zone;
        double now;
        std::optional<std::string> publishTime;
        std::string shown;
    } cases[] = {
        { "Shanghai: earlier today", "Asia/Shanghai", shanghaiNine, "2026-03-10 08:30", "08:30" },
        // 23:00 UTC the day before: the UTC date would call this morning's notice "昨天".
        { "Shanghai: today but the day before in UTC", "Asia/Shanghai", shanghaiNine, "2026-03-10 07:00", "07:00" },
        { "Shanghai: at midnight", "Asia/Shanghai", shanghaiNine, "2026-03-10 00:00", "00:00" },
        { "Shanghai: a minute before midnight", "Asia/Shanghai", shanghaiNine, "2026-03-09 23:59", "昨天" },
        { "Shanghai: yesterday's first minute", "Asia/Shanghai", shanghaiNine, "2026-03-09 00:00", "昨天" },
        { "Shanghai: the minute before yesterday", "Asia/Shanghai", shanghaiNine, "2026-03-08 23:59", "26/03/08" },
        { "Shanghai: two days ago", "Asia/Shanghai", shanghaiNine, "2026-03-08 10:00", "26/03/08" },
        { "Shanghai 00:05: a minute after midnight", "Asia/Shanghai", shanghaiAfterMidnight, "2026-03-10 00:01",
            "00:01" },
        { "Shanghai 00:05: a minute before midnight", "Asia/Shanghai", shanghaiAfterMidnight, "2026-03-09 23:59",
            "昨天" },
        { "Shanghai 00:05: yesterday morning", "Asia/Shanghai", shanghaiAfterMidnight, "2026-03-09 07:00", "昨天" },
        { "Shanghai 00:05: two days ago", "Asia/Shanghai", shanghaiAfterMidnight, "2026-03-08 23:59", "26/03/08" },
        { "Shanghai 23:59: this minute", "Asia/Shanghai", shanghaiBeforeMidnight, "2026-03-10 23:59", "23:59" },
        { "Shanghai 23:59: yesterday at midnight", "Asia/Shanghai", shanghaiBeforeMidnight, "2026-03-09 00:00",
            "昨天" },
        { "New York: after midnight", "America/New_York", newYorkHalfPastMidnight, "2026-03-10 00:10", "00:10" },
        { "New York: before midnight", "America/New_York", newYorkHalfPastMidnight, "2026-03-09 23:50", "昨天" },
        { "New York: two days ago", "America/New_York", newYorkHalfPastMidnight, "2026-03-08 23:59", "26/03/08" },
        { "New York: yesterday was 23 hours long", "America/New_York", newYorkAfterTheChange, "2026-03-08 01:00",
            "昨天" },
        { "New York: before the short day", "America/New_York", newYorkAfterTheChange, "2026-03-07 22:00", "26/03/07" },
        { "New York: today but tomorrow in UTC", "America/New_York", newYorkLateEvening, "2026-03-10 19:30", "19:30" },
        { "empty text", "Asia/Shanghai", shanghaiNine, "", "" },
        { "out of range", "Asia/Shanghai", shanghaiNine, "2026-13-45 25:61", "" },
        { "seconds too", "Asia/Shanghai", shanghaiNine, "2026-03-10 08:30:00", "" },
        { "nothing", "Asia/Shanghai", shanghaiNine, std::nullopt, "" },
    };
    // Each case sets its own zone and clock, so the cases don't depend on their order in the
    // table.
    for (const auto& c : cases) {
        // The failing case's name appears in the failure output; the loop itself keeps going.
        SCOPED_TRACE(c.name);
        setPhoneClock(c.zone, c.now);
        // Parsing and formatting both run under the case's zone. A string that gives no date, such
        // as one with seconds or an out-of-range month, must come out as empty text, not as a
        // time. For example, with the clock at 09:00 in Shanghai, a notice at 00:00 today shows
        // "00:00", and one at 23:59 the evening before shows "昨天".
        EXPECT_EQ(MsgCell::getMessageTime(MsgCell::messageDateFromString(c.publishTime)), c.shown);
    }
}

namespace {

// A row filled on a signed-in phone whose catalogue holds the placeholders.
class MsgCellRowTest : public ::testing::Test {
protected:
    // The four placeholder names are registered so that UIImage::imageNamed finds an image for
    // each kind the row test expects.
    void SetUp() override
    {
        for (const char* name : { "notice_icon", "broadcastmessage_icon", "sale_icon", "dynamic_icon" })
            platform::UIImageCatalog::shared().registerImage(name, 2, 160, 130);
    }
    // The catalogue is shared, so the placeholders are removed to keep them from leaking into
    // other tests.
    void TearDown() override { platform::UIImageCatalog::shared().removeAllForTesting(); }

    // Each test gets its own signed-in phone; the test body enters its application context through
    // a Scope.
    fieldlark::test::SignedInPhone phone { std::string("promoter") };
};

} // namespace

TEST_F(MsgCellRowTest, TheKindChoosesThePlaceholderAndOnlyTheLastRowHasAFullHairline)
{
    // The phone's application context stays current for the whole body, so every cell and model
    // below is built inside it.
    platform::ApplicationContext::Scope scope(phone.applicationContext());
    // Kinds 1 to 4 each have their own placeholder; kind 7 has none, so the expected image is
    // null. An empty URL string is expected to give the placeholder, just as an absent one does.
    static const struct {
        const char* name;
        int noticeType;
        std::optional<std::string> imageUrl;
        std::optional<std::string> placeholder;
        bool isEnd;
    } cases[] = {
        { "notice", 1, std::nullopt, "notice_icon", false },
        { "broadcast", 2, std::nullopt, "broadcastmessage_icon", true },
        { "sale", 3, std::string(""), "sale_icon", false },
        { "dynamic news", 4, std::nullopt, "dynamic_icon", true },
        { "another kind", 7, std::nullopt, std::nullopt, false },
        // Nothing listens on port 1 of loopback: the load fails and the placeholder stays.
        { "failing picture", 1, std::string("http://127.0.0.1:1/img/icon/notice1.png"), "notice_icon", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cell per case, so no image, label or line frame carries over from the previous
        // row.
        const auto cell = MsgCell::create(platform::UITableViewCellStyleDefault, std::string(MsgCell::reuseIdentifier));
        const auto row = MsgModel::create();
        row->setNoticeType(c.noticeType);
        row->setImageUrl(c.imageUrl);
        row->setNoticeTitle(std::string("标题"));
        row->setTxtContent(std::string("正文"));
        // Odd and even cases alternate isEnd, so both hairline layouts are checked with more than
        // one kind.
        cell->setMsgCellDataWithModel(*row, c.isEnd);
        // A picture's load has ended (the failing one with its failure) and what it queued has run.
        ASSERT_TRUE(
            fieldlark::test::runUntil([] { return !platform::SDWebImageManager::sharedManager()->isRunning(); }));
        // The manager has stopped, but callbacks it queued on the main loop may not have run yet.
        // Waiting for quiet keeps a late callback from changing the image after it is read.
        ASSERT_TRUE(fieldlark::test::runUntilQuiet());

        // The cell's image is compared with what the catalogue returns for the same name; kinds
        // without a placeholder must leave the image null.
        const auto expected = c.placeholder ? platform::UIImage::imageNamed(*c.placeholder) : nullptr;
        EXPECT_EQ(cell->iconIV()->image(), expected);
        EXPECT_EQ(cell->titleLab()->text(), "标题");
        EXPECT_EQ(cell->contentLab()->text(), "正文");
        // The model is given no publish time, which matches the "nothing" case of the time test.
        EXPECT_EQ(cell->timeLab()->text(), "") << "no publish time, no time text";
        // The line is checked against the cell's own width, not a fixed screen width.
        const platform::CGFloat width = cell->frame().size.width;
        const platform::CGRect line
            = c.isEnd ? platform::CGRect { 0, 84.5, width, 0.5 } : platform::CGRect { 15, 84.5, width - 15, 0.5 };
        EXPECT_EQ(cell->line()->frame(), line);
    }
}
