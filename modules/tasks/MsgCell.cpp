#include "modules/tasks/MsgCell.h"

#include "Common/models/MsgModel.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

platform::UIColor msgCellGrey(int value) { return platform::UIColor::rgb255(value, value, value); }

// The calendar date of a moment in the device's time zone.
struct MsgCellDay {
    long year = 0;
    long month = 0;
    long day = 0;
    bool operator==(const MsgCellDay&) const = default;
};

MsgCellDay msgCellDayOf(const platform::NSCalendar& calendar, const platform::NSDate& date)
{
    const auto parts = calendar.components(date);
    return { parts.year, parts.month, parts.day };
}

} // namespace

std::shared_ptr<MsgCell> MsgCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<MsgCell> cell(new MsgCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void MsgCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    const platform::CGFloat w = frame().size.width;
    setBackgroundColor(platform::UIColor::whiteColor());

    _iconIV = platform::UIImageView::create({ 15, 10, 80, 65 });
    _iconIV->setBackgroundColor(platform::UIColor::clearColor());
    contentView()->addSubview(_iconIV);

    _titleLab = platform::UILabel::create({ 110, 15, w - 170, 17 });
    _titleLab->setFont(platform::UIFont::systemFontOfSize(17));
    _titleLab->setTextColor(msgCellGrey(64));
    contentView()->addSubview(_titleLab);

    _contentLab = platform::UILabel::create({ 110, 37, w - 125, 32 });
    _contentLab->setFont(platform::UIFont::systemFontOfSize(12));
    _contentLab->setTextColor(msgCellGrey(129));
    _contentLab->setNumberOfLines(2);
    contentView()->addSubview(_contentLab);

    _timeLab = platform::UILabel::create({ w - 60, 15, 50, 12 });
    _timeLab->setFont(platform::UIFont::systemFontOfSize(12));
    _timeLab->setTextColor(msgCellGrey(129));
    contentView()->addSubview(_timeLab);

    _line = platform::UIView::create({ 0, 84.5, w, 0.5 });
    _line->setBackgroundColor(platform::UIColor::rgb255(222, 227, 228));
    contentView()->addSubview(_line);
}

void MsgCell::setMsgCellDataWithModel(const MsgModel& model, bool isEnd)
{
    const platform::CGFloat w = frame().size.width;
    _line->setFrame(isEnd ? platform::CGRect { 0, 84.5, w, 0.5 } : platform::CGRect { 15, 84.5, w - 15, 0.5 });

    const auto iconName = MsgModel::noticeIconName(model.noticeType());
    const auto placeholder = iconName ? platform::UIImage::imageNamed(*iconName) : nullptr;
    const auto url = model.imageUrl() ? platform::NSURL::URLWithString(*model.imageUrl()) : nullptr;
    platform::UIImageViewWebCache::sd_setImageWithURL(_iconIV, url, placeholder);

    _titleLab->setText(model.noticeTitle().value_or(""));
    _contentLab->setText(model.txtContent().value_or(""));
    _timeLab->setText(getMessageTime(messageDateFromString(model.publishTime())));
}

std::optional<platform::NSDate> MsgCell::messageDateFromString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    platform::NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm");
    return formatter.dateFromString(*text);
}

std::string MsgCell::getMessageTime(const std::optional<platform::NSDate>& date)
{
    if (!date)
        return "";
    // Today and yesterday are the device's calendar dates, in the zone the text is written in and
    // the status bar shows. Deliberately not the UTC dates: east of Greenwich those would call a
    // notice from early this morning "昨天" (07:00 in Shanghai is 23:00 UTC the day before), and
    // west of it show a time of day for yesterday evening's notice. Yesterday is the day before by
    // the calendar, not 86,400 s back, which misses on the days the clocks change.
    const auto calendar = platform::NSCalendar::currentCalendar();
    const MsgCellDay today = msgCellDayOf(calendar, platform::NSDate::date());
    const MsgCellDay shown = msgCellDayOf(calendar, *date);
    platform::NSDateComponents dayBefore;
    dayBefore.year = today.year;
    dayBefore.month = today.month;
    dayBefore.day = today.day - 1;
    dayBefore.hour = 12;
    const auto yesterdayNoon = calendar.dateFromComponents(dayBefore);

    platform::NSDateFormatter formatter;
    if (shown == today) {
        formatter.setDateFormat("HH:mm");
        return formatter.stringFromDate(*date);
    }
    if (yesterdayNoon && shown == msgCellDayOf(calendar, *yesterdayNoon))
        return "昨天";
    formatter.setDateFormat("yy/MM/dd");
    return formatter.stringFromDate(*date);
}
