#pragma once

// The display state of one month row of the commission history: the history makes one per row,
// collapsed, and expands a row when its settlement data arrives as a real value (collapsing it
// when the data arrives empty).

#include <cstdint>
#include <memory>

class CommissionItem {
public:
    static std::shared_ptr<CommissionItem> create();

    // The row is expanded and shows its settlement sheets.
    bool isShow() const { return isShow_; }
    void setIsShow(bool isShow) { isShow_ = isShow; }
    // Position of the row.
    std::int32_t index() const { return index_; }
    void setIndex(std::int32_t index) { index_ = index; }

private:
    CommissionItem() = default;

    bool isShow_ = false;
    std::int32_t index_ = 0;
};
