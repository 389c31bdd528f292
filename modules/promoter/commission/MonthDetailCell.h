/*
 * Obtained only through create, which lays the three labels out; setMonthDetailOrder then sets
 * their texts as given, with no formatting of its own, and the accessors hand out those same
 * labels.
 */
#pragma once

// An order of the unsettled commission detail: its number, the goods amount and the commission.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UILabel;
} // namespace platform

class MonthDetailCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<MonthDetailCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // Callers pass finished texts; MonthDetailVC formats both amounts with
    // CommissionScreens::money and passes an empty order number when there is none.
    void setMonthDetailOrder(const std::string& order, const std::string& money, const std::string& commission);

    const std::shared_ptr<platform::UILabel>& orderLab() const { return _orderLab; }
    const std::shared_ptr<platform::UILabel>& moneyLab() const { return _moneyLab; }
    const std::shared_ptr<platform::UILabel>& commissionLab() const { return _commissionLab; }

protected:
    MonthDetailCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _orderLab;
    std::shared_ptr<platform::UILabel> _moneyLab;
    std::shared_ptr<platform::UILabel> _commissionLab;
};
