#pragma once

// A customer in the list of a period, 55 pt high: "栖槐账号" and "注册日期" on the left, the account
// and the registration time right-aligned on the right, a hairline along the bottom.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UILabel;
}

class ClientDetailCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "ClientDetailCell";
    static constexpr platform::CGFloat rowHeight = 55;

    static std::shared_ptr<ClientDetailCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setClientDetailDate(const std::string& date, const std::string& account);

    const std::shared_ptr<platform::UILabel>& accountLab() const { return _accountLab; }
    const std::shared_ptr<platform::UILabel>& dateLab() const { return _dateLab; }

protected:
    ClientDetailCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _accountLab;
    std::shared_ptr<platform::UILabel> _dateLab;
};
