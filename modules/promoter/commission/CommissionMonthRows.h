#pragma once

// The rows of this month's commission: the month screen fills them and the detail screen of one
// fee type reads the same rows (not a copy) for its band's caption and total, so the detail
// screen needs only this, not its parent screen.

#include <memory>
#include <string>
#include <vector>

class CommissionMonthModel;

// A row of the month screen: the fee type's name ("title") and its sum ("object"; null while the
// reply has none).
struct CommissionMonthRow {
    std::string title;
    std::shared_ptr<CommissionMonthModel> object;
};
using CommissionMonthRows = std::vector<CommissionMonthRow>;
