#pragma once

// A row of the customers overview, 140 pt high: the period's icon and title, its count counting up
// in a large red number (or "加油推广哦~" in a smaller font while there is none), an arrow, and a
// bottom line that starts under the icon, or runs the full width on the last row.
//
// A refilled cell ends the count it was running before it starts the new one, so it always ends
// on the last value it was given.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UIImageView;
class UILabel;
class UIView;
} // namespace platform

class ClientCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "clientCell";
    static constexpr platform::CGFloat rowHeight = 140;
    // Shown instead of a count while there is none.
    static constexpr const char* encouragement = "加油推广哦~";

    static std::shared_ptr<ClientCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // -[ClientCell setClientCellTitle:]
    void setClientCellTitle(const std::string& title);
    // -[ClientCell setClientCellNumber:imageNmae:fontSize:isEnd:]
    void setClientCellNumber(const std::string& number, const std::string& imageName, platform::CGFloat fontSize,
        bool isEnd);

    const std::shared_ptr<platform::UIImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<platform::UILabel>& titleLab() const { return titleLab_; }
    const std::shared_ptr<platform::UILabel>& numberLab() const { return numberLab_; }
    const std::shared_ptr<platform::UIView>& bottomLine() const { return bottomLine_; }

protected:
    ClientCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UIImageView> iconImage_;
    std::shared_ptr<platform::UILabel> titleLab_;
    std::shared_ptr<platform::UILabel> numberLab_;
    std::shared_ptr<platform::UIView> bottomLine_;
};
