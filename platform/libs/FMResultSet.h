#pragma once

// The rows of one query of an FMDatabase, read one at a time with `next`. Columns are read by
// index (0 for the first, in the order of the SELECT list); an index out of range, or a read
// before the first `next`, answers NULL. A step that fails ends the rows and records the error
// on the database. The result set borrows a statement of its database and is used on the
// database's thread; once the database closes, the result set has no more rows.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/libs/FMDatabase.h"

namespace platform {

class FMResultSet {
public:
    ~FMResultSet();
    FMResultSet(const FMResultSet&) = delete;
    FMResultSet& operator=(const FMResultSet&) = delete;

    // Moves to the next row; false at the end, after a failure, or once closed.
    bool next();
    // Gives the statement back to its database for reuse; later reads answer NULL.
    void close();

    int columnCount() const;
    std::string columnNameForIndex(int index) const;
    // -1 when no column has that name.
    int columnIndexForName(std::string_view name) const;

    FMDatabaseValue objectForColumnIndex(int index) const;
    bool columnIndexIsNull(int index) const;
    long long longLongIntForColumnIndex(int index) const;
    double doubleForColumnIndex(int index) const;
    // Nothing for NULL; a number as SQLite writes it as text.
    std::optional<std::string> stringForColumnIndex(int index) const;

private:
    friend class FMDatabase;
    FMResultSet(FMDatabase& database, std::shared_ptr<detail::FMStatement> statement);
    // The statement while a row is current.
    bool hasRowAt(int index) const;

    FMDatabase* database_;
    std::shared_ptr<detail::FMStatement> statement_;
    bool onRow_ = false;
};

} // namespace platform
