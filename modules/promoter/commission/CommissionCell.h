#pragma once

// A row of the commission overview: an icon, the row's title, a large figure that counts up to
// the amount (or a fallback text), an arrow for the rows that open a screen and a hairline.
//
// The figure label is reused with the cell: setting a figure ends the count the label was
// running for an earlier row, so every label ends on its own row's figure.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UIImageView;
class UILabel;
}

class CommissionCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<CommissionCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setCommissionCellTitle(const std::string& title, bool isShowRightIcon);
    // -[CommissionCell setCommissionCellNumber:imageNmae:isEnd:]
    void setCommissionCellNumber(const std::string& number, const std::string& imageNmae, bool isEnd);

    const std::shared_ptr<platform::UILabel>& titleLab() const { return _titleLab; }
    const std::shared_ptr<platform::UILabel>& numberLab() const { return _numberLab; }
    const std::shared_ptr<platform::UIImageView>& rightImage() const { return _rightImage; }
    const std::shared_ptr<platform::UIView>& bottomLine() const { return _bottomLine; }

protected:
    CommissionCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UIImageView> _iconImage;
    std::shared_ptr<platform::UILabel> _titleLab;
    std::shared_ptr<platform::UILabel> _numberLab;
    std::shared_ptr<platform::UIImageView> _rightImage;
    std::shared_ptr<platform::UIView> _bottomLine;
};
