#include "platform/foundation/TimeZoneRules.h"

#include <algorithm>

#include "platform/foundation/CivilTime.h"

namespace platform::detail {

// A POSIX TZ rule: standard offset, and optionally a daylight offset with the two yearly
// changes. Offsets here are seconds east of UTC (the POSIX text writes them west).
struct TimeZoneRules::PosixRule {
    struct Change {
        enum class Kind { MonthWeekDay, JulianNoLeap, JulianZeroBased };
        Kind kind = Kind::MonthWeekDay;
        int month = 0, week = 0, weekday = 0, day = 0;
        int secondsIntoDay = 7200;
    };
    int standardOffset = 0;
    bool hasDaylight = false;
    int daylightOffset = 0;
    Change start, end;

    int offsetAt(std::int64_t utcSeconds) const
    {
        if (!hasDaylight)
            return standardOffset;
        const std::int64_t year = civilFromDays(floorDiv(utcSeconds + standardOffset, 86400)).year;
        const std::int64_t startUtc = localSecondsOf(start, year) - standardOffset;
        const std::int64_t endUtc = localSecondsOf(end, year) - daylightOffset;
        const bool daylight = startUtc < endUtc ? (utcSeconds >= startUtc && utcSeconds < endUtc)
                                                : (utcSeconds < endUtc || utcSeconds >= startUtc);
        return daylight ? daylightOffset : standardOffset;
    }

    static std::int64_t localSecondsOf(const Change& change, std::int64_t year)
    {
        std::int64_t days = 0;
        switch (change.kind) {
        case Change::Kind::MonthWeekDay: {
            const std::int64_t first = daysFromCivil(year, change.month, 1);
            const int firstWeekday = weekdayFromDays(first) - 1;
            int dayOfMonth = 1 + (change.weekday - firstWeekday + 7) % 7 + 7 * (change.week - 1);
            while (dayOfMonth > daysInMonth(year, change.month))
                dayOfMonth -= 7;
            days = first + dayOfMonth - 1;
            break;
        }
        case Change::Kind::JulianNoLeap:
            days = daysFromCivil(year, 1, 1) + change.day - 1 + (isLeapYear(year) && change.day >= 60 ? 1 : 0);
            break;
        case Change::Kind::JulianZeroBased:
            days = daysFromCivil(year, 1, 1) + change.day;
            break;
        }
        return days * 86400 + change.secondsIntoDay;
    }
};

namespace {

class PosixReader {
public:
    explicit PosixReader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool accept(char c)
    {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }

    bool readName()
    {
        if (accept('<')) {
            while (pos_ < text_.size() && text_[pos_] != '>')
                ++pos_;
            return accept('>');
        }
        std::size_t count = 0;
        while (pos_ < text_.size()
            && ((text_[pos_] >= 'A' && text_[pos_] <= 'Z') || (text_[pos_] >= 'a' && text_[pos_] <= 'z'))) {
            ++pos_;
            ++count;
        }
        return count >= 3;
    }

    std::optional<int> readNumber(int maximum)
    {
        int value = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && digits < 3) {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0 || value > maximum)
            return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to 167 as the extended format allows.
    std::optional<int> readTime()
    {
        int sign = 1;
        if (accept('-'))
            sign = -1;
        else
            accept('+');
        const std::optional<int> hours = readNumber(167);
        if (!hours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (accept(':')) {
            const std::optional<int> minutes = readNumber(59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (accept(':')) {
                const std::optional<int> secs = readNumber(59);
                if (!secs)
                    return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }

    std::optional<TimeZoneRules::PosixRule::Change> readChange()
    {
        using Change = TimeZoneRules::PosixRule::Change;
        Change change;
        if (accept('M')) {
            const auto month = readNumber(12);
            if (!month || *month < 1 || !accept('.'))
                return std::nullopt;
            const auto week = readNumber(5);
            if (!week || *week < 1 || !accept('.'))
                return std::nullopt;
            const auto weekday = readNumber(6);
            if (!weekday)
                return std::nullopt;
            change.kind = Change::Kind::MonthWeekDay;
            change.month = *month, change.week = *week, change.weekday = *weekday;
        } else if (accept('J')) {
            const auto day = readNumber(365);
            if (!day || *day < 1)
                return std::nullopt;
            change.kind = Change::Kind::JulianNoLeap;
            change.day = *day;
        } else {
            const auto day = readNumber(365);
            if (!day)
                return std::nullopt;
            change.kind = Change::Kind::JulianZeroBased;
            change.day = *day;
        }
        if (accept('/')) {
            const auto time = readTime();
            if (!time)
                return std::nullopt;
            change.secondsIntoDay = *time;
        }
        return change;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::shared_ptr<const TimeZoneRules::PosixRule> readPosixRule(std::string_view text)
{
    PosixReader reader(text);
    auto rule = std::make_shared<TimeZoneRules::PosixRule>();
    if (!reader.readName())
        return nullptr;
    const auto standard = reader.readTime();
    if (!standard)
        return nullptr;
    rule->standardOffset = -*standard;
    if (reader.atEnd())
        return rule;
    if (!reader.readName())
        return nullptr;
    rule->hasDaylight = true;
    rule->daylightOffset = rule->standardOffset + 3600;
    if (!reader.peek(',')) {
        const auto daylight = reader.readTime();
        if (!daylight)
            return nullptr;
        rule->daylightOffset = -*daylight;
    }
    // Without dates POSIX leaves the changes to the implementation; the United States rule is
    // the customary choice.
    rule->start = { TimeZoneRules::PosixRule::Change::Kind::MonthWeekDay, 3, 2, 0, 0, 7200 };
    rule->end = { TimeZoneRules::PosixRule::Change::Kind::MonthWeekDay, 11, 1, 0, 0, 7200 };
    if (reader.accept(',')) {
        const auto start = reader.readChange();
        if (!start || !reader.accept(','))
            return nullptr;
        const auto end = reader.readChange();
        if (!end)
            return nullptr;
        rule->start = *start;
        rule->end = *end;
    }
    return reader.atEnd() ? rule : nullptr;
}

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes)
        : bytes_(bytes)
    {
    }
    bool has(std::size_t count) const { return count <= bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }
    void skip(std::size_t count) { pos_ += count; }
    std::uint8_t u8() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | u8();
        return value;
    }
    std::int64_t i64()
    {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | u8();
        return static_cast<std::int64_t>(value);
    }
    std::string_view rest() const { return bytes_.substr(pos_); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct TZifHeader {
    char version = 0;
    std::uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;
};

std::optional<TZifHeader> readHeader(ByteReader& reader)
{
    if (!reader.has(44))
        return std::nullopt;
    const std::string_view magic = reader.rest().substr(0, 4);
    if (magic != "TZif")
        return std::nullopt;
    reader.skip(4);
    TZifHeader header;
    header.version = static_cast<char>(reader.u8());
    reader.skip(15);
    header.isutcnt = reader.u32();
    header.isstdcnt = reader.u32();
    header.leapcnt = reader.u32();
    header.timecnt = reader.u32();
    header.typecnt = reader.u32();
    header.charcnt = reader.u32();
    if (header.typecnt == 0 || header.typecnt > 256 || header.timecnt > 100000)
        return std::nullopt;
    return header;
}

std::size_t blockSize(const TZifHeader& header, std::size_t timeSize)
{
    return header.timecnt * timeSize + header.timecnt + header.typecnt * 6 + header.charcnt
        + header.leapcnt * (timeSize + 4) + header.isstdcnt + header.isutcnt;
}

} // namespace

std::shared_ptr<const TimeZoneRules> TimeZoneRules::fixed(int offsetSeconds)
{
    std::shared_ptr<TimeZoneRules> rules(new TimeZoneRules());
    rules->initialOffset_ = offsetSeconds;
    return rules;
}

std::shared_ptr<const TimeZoneRules> TimeZoneRules::fromPosixTZ(std::string_view text)
{
    auto rule = readPosixRule(text);
    if (!rule)
        return nullptr;
    std::shared_ptr<TimeZoneRules> rules(new TimeZoneRules());
    rules->initialOffset_ = rule->standardOffset;
    rules->footer_ = std::move(rule);
    return rules;
}

std::shared_ptr<const TimeZoneRules> TimeZoneRules::fromTZif(std::string_view bytes)
{
    ByteReader reader(bytes);
    std::optional<TZifHeader> header = readHeader(reader);
    if (!header)
        return nullptr;
    std::size_t timeSize = 4;
    if (header->version >= '2') {
        // Skip the 32-bit block; the 64-bit one after it covers every instant.
        const std::size_t skip = blockSize(*header, 4);
        if (!reader.has(skip))
            return nullptr;
        reader.skip(skip);
        header = readHeader(reader);
        if (!header)
            return nullptr;
        timeSize = 8;
    }
    if (!reader.has(blockSize(*header, timeSize)))
        return nullptr;

    std::shared_ptr<TimeZoneRules> rules(new TimeZoneRules());
    std::vector<std::int64_t> times(header->timecnt);
    for (auto& time : times)
        time = timeSize == 8 ? reader.i64() : static_cast<std::int32_t>(reader.u32());
    std::vector<std::uint8_t> indices(header->timecnt);
    for (auto& index : indices) {
        index = reader.u8();
        if (index >= header->typecnt)
            return nullptr;
    }
    std::vector<int> offsets(header->typecnt);
    for (auto& offset : offsets) {
        offset = static_cast<std::int32_t>(reader.u32());
        reader.skip(2);
    }
    reader.skip(header->charcnt + header->leapcnt * (timeSize + 4) + header->isstdcnt + header->isutcnt);

    rules->initialOffset_ = offsets[0];
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (i > 0 && times[i] <= times[i - 1])
            return nullptr;
        rules->transitions_.push_back(times[i]);
        rules->offsetsAfter_.push_back(offsets[indices[i]]);
    }
    if (timeSize == 8) {
        const std::string_view rest = reader.rest();
        if (rest.size() >= 2 && rest[0] == '\n') {
            const std::size_t close = rest.find('\n', 1);
            if (close != std::string_view::npos && close > 1)
                rules->footer_ = readPosixRule(rest.substr(1, close - 1));
        }
    }
    return rules;
}

int TimeZoneRules::offsetAt(std::int64_t utcSeconds) const
{
    if (transitions_.empty())
        return footer_ ? footer_->offsetAt(utcSeconds) : initialOffset_;
    if (utcSeconds < transitions_.front())
        return initialOffset_;
    if (utcSeconds >= transitions_.back() && footer_)
        return footer_->offsetAt(utcSeconds);
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utcSeconds);
    return offsetsAfter_[static_cast<std::size_t>(after - transitions_.begin()) - 1];
}

std::int64_t TimeZoneRules::utcFromLocal(std::int64_t localSeconds) const
{
    // Offsets a day either side stand for the offsets before and after any change near this
    // wall time; zones change at most once within two days.
    const int before = offsetAt(localSeconds - 86400);
    const int after = offsetAt(localSeconds + 86400);
    const std::int64_t withBefore = localSeconds - before;
    const std::int64_t withAfter = localSeconds - after;
    const bool beforeFits = withBefore + offsetAt(withBefore) == localSeconds;
    const bool afterFits = withAfter + offsetAt(withAfter) == localSeconds;
    if (beforeFits && afterFits)
        return std::min(withBefore, withAfter);
    if (afterFits)
        return withAfter;
    return withBefore;
}

} // namespace platform::detail
