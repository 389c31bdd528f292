#pragma once

// A row of this month's commission by fee type: the title and the type's sum ("0" while there is
// none).

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class CommissionMonthModel;
namespace platform {
class UILabel;
} // namespace platform

class MonthCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<MonthCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // -[MonthCell setMothCellTitle:model:]
    void setMothCellTitle(const std::string& title, const std::shared_ptr<CommissionMonthModel>& model);

    const std::shared_ptr<platform::UILabel>& titleLab() const { return _titleLab; }
    const std::shared_ptr<platform::UILabel>& numberLab() const { return _numberLab; }

protected:
    MonthCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _titleLab;
    std::shared_ptr<platform::UILabel> _numberLab;
};
