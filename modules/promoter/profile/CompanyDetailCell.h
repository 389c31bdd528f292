#pragma once

// A settlement sheet of a month: the settling organisation, the sheet number, its amount, its
// payout state and its time.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class CommissionHistoryModel;
namespace platform {
class UILabel;
} // namespace platform

class CompanyDetailCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<CompanyDetailCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // -[CompanyDetailCell setCompanyDeailWithData:]; nothing for no sheet.
    void setCompanyDeailWithData(const std::shared_ptr<CommissionHistoryModel>& data);

    const std::shared_ptr<platform::UILabel>& titleLab() const { return _titleLab; }
    const std::shared_ptr<platform::UILabel>& orderLab() const { return _orderLab; }
    const std::shared_ptr<platform::UILabel>& moneyLab() const { return _moneyLab; }
    const std::shared_ptr<platform::UILabel>& stateLab() const { return _stateLab; }
    const std::shared_ptr<platform::UILabel>& dateLab() const { return _dateLab; }

protected:
    CompanyDetailCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _titleLab;
    std::shared_ptr<platform::UILabel> _orderLab;
    std::shared_ptr<platform::UILabel> _moneyLab;
    std::shared_ptr<platform::UILabel> _stateLab;
    std::shared_ptr<platform::UILabel> _dateLab;
};
