#pragma once

// Internals shared by FMDatabase and FMResultSet.

#include <optional>

#include <SQLiteCpp/Statement.h>

namespace platform::detail {

// A prepared statement and whether a caller is stepping it. The database finalises it (empties
// `statement`) when it closes, so a result set left open after that reads nothing instead of
// touching a closed connection.
struct FMStatement {
    std::optional<SQLite::Statement> statement;
    bool inUse = false;
};

} // namespace platform::detail
