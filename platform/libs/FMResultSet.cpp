#include "platform/libs/FMResultSet.h"

#include "platform/libs/FMDatabaseDetail.h"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

namespace platform {

FMResultSet::FMResultSet(FMDatabase& database, std::shared_ptr<detail::FMStatement> statement)
    : database_(&database)
    , statement_(std::move(statement))
{
}

FMResultSet::~FMResultSet() { close(); }

void FMResultSet::close()
{
    onRow_ = false;
    if (!statement_)
        return;
    if (statement_->statement)
        statement_->statement->tryReset();
    statement_->inUse = false;
    statement_.reset();
}

bool FMResultSet::next()
{
    onRow_ = false;
    if (!statement_ || !statement_->statement)
        return false;
    const int result = statement_->statement->tryExecuteStep();
    if (result == SQLITE_ROW) {
        onRow_ = true;
        return true;
    }
    if (result != SQLITE_DONE)
        database_->recordError(result, statement_->statement->getErrorMsg());
    close();
    return false;
}

int FMResultSet::columnCount() const
{
    return statement_ && statement_->statement ? statement_->statement->getColumnCount() : 0;
}

std::string FMResultSet::columnNameForIndex(int index) const
{
    if (index < 0 || index >= columnCount())
        return {};
    return statement_->statement->getColumnName(index);
}

int FMResultSet::columnIndexForName(std::string_view name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (name == statement_->statement->getColumnName(i))
            return i;
    }
    return -1;
}

bool FMResultSet::hasRowAt(int index) const { return onRow_ && index >= 0 && index < columnCount(); }

FMDatabaseValue FMResultSet::objectForColumnIndex(int index) const
{
    if (!hasRowAt(index))
        return nullptr;
    const SQLite::Column column = statement_->statement->getColumn(index);
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return static_cast<long long>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return column.getString();
    default:
        return nullptr;
    }
}

bool FMResultSet::columnIndexIsNull(int index) const
{
    return !hasRowAt(index) || statement_->statement->isColumnNull(index);
}

long long FMResultSet::longLongIntForColumnIndex(int index) const
{
    return hasRowAt(index) ? statement_->statement->getColumn(index).getInt64() : 0;
}

double FMResultSet::doubleForColumnIndex(int index) const
{
    return hasRowAt(index) ? statement_->statement->getColumn(index).getDouble() : 0;
}

std::optional<std::string> FMResultSet::stringForColumnIndex(int index) const
{
    if (columnIndexIsNull(index))
        return std::nullopt;
    return statement_->statement->getColumn(index).getString();
}

} // namespace platform
