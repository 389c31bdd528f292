#pragma once

// One row of a message list: the notice's picture (its kind's placeholder until the remote picture
// has come), the title, the start of the text (two lines at most), the publish time as a short
// text, and the hairline under the row, full width only for the list's last row.
//
// The time text compares calendar dates in the device's time zone, the same zone it is written
// in, so a message of this morning never reads "昨天" on a phone east of UTC.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/uikit/UITableViewCell.h"

class MsgModel;

namespace platform {
class UIImageView;
class UILabel;
}

class MsgCell : public platform::UITableViewCell {
public:
    static constexpr char reuseIdentifier[] = "msgCell";
    static constexpr platform::CGFloat rowHeight = 85;

    // -[MsgCell initWithStyle:reuseIdentifier:]
    static std::shared_ptr<MsgCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setMsgCellDataWithModel(const MsgModel& model, bool isEnd);
    // A "yyyy-MM-dd HH:mm" text read in the device's time zone; nothing when it does not read.
    static std::optional<platform::NSDate> messageDateFromString(const std::optional<std::string>& text);
    // "HH:mm" today, "昨天" yesterday, "yy/MM/dd" before, by the device's calendar dates; the
    // empty text for no date.
    static std::string getMessageTime(const std::optional<platform::NSDate>& date);

    const std::shared_ptr<platform::UIImageView>& iconIV() const { return _iconIV; }
    const std::shared_ptr<platform::UILabel>& titleLab() const { return _titleLab; }
    const std::shared_ptr<platform::UILabel>& contentLab() const { return _contentLab; }
    const std::shared_ptr<platform::UILabel>& timeLab() const { return _timeLab; }
    const std::shared_ptr<platform::UIView>& line() const { return _line; }

protected:
    MsgCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UIImageView> _iconIV;
    std::shared_ptr<platform::UILabel> _titleLab;
    std::shared_ptr<platform::UILabel> _contentLab;
    std::shared_ptr<platform::UILabel> _timeLab;
    std::shared_ptr<platform::UIView> _line;
};
