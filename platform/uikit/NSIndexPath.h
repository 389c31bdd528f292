#pragma once

// A row of a table: its section and its row in that section. A value; ordered by section, then row.

#include <compare>

namespace platform {

struct NSIndexPath {
    long section_ = 0;
    long row_ = 0;

    static NSIndexPath indexPathForRow(long row, long inSection) { return { inSection, row }; }
    long section() const { return section_; }
    long row() const { return row_; }
    auto operator<=>(const NSIndexPath&) const = default;
};

} // namespace platform
