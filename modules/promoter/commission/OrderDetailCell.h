#pragma once

// A fee line of a settlement sheet: the order number, the goods amount, the commission and the
// fee type's name.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UILabel;
} // namespace platform

class OrderDetailCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<OrderDetailCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setDetailOrder(const std::string& order, const std::string& money, const std::string& commission,
        const std::string& typeString);

    const std::shared_ptr<platform::UILabel>& orderLab() const { return _orderLab; }
    const std::shared_ptr<platform::UILabel>& costTypeLab() const { return _costTypeLab; }

protected:
    OrderDetailCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _orderLab;
    std::shared_ptr<platform::UILabel> _moneyLab;
    std::shared_ptr<platform::UILabel> _commissionLab;
    std::shared_ptr<platform::UILabel> _costTypeLab;
};
