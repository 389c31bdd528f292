/*
 * Reads and writes the accounts table through the shared Database. Every query selects one column
 * list and reads it with one row reader, so each lookup yields the same Account layout. Lookups by
 * id, login name, pin or phone give an empty optional when no row matches and pass database errors
 * through BackendResult. Updates report whether a row changed. Roles are stored as one
 * comma-joined text and split again on read.
 */
#include "backend/account/AccountStore.h"

#include "backend/core/Database.h"

#include <algorithm>
#include <cctype>

namespace backend {
namespace {

// The order here fixes the column indexes that readAccount reads, so a column added to one must be
// added to the other at the same place.
constexpr const char* kAccountColumns
    = "id, account, password_md5, pin, phone, roles, display_name, locked, created_at_ms";

// Splits on commas and drops empty pieces: "a,,b," gives ["a", "b"], and an empty text gives no
// roles. The loop runs while start is at most the size, so the piece after the last comma is still
// read.
std::vector<std::string> splitRoles(const std::string& text)
{
    std::vector<std::string> roles;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            roles.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return roles;
}

// An empty list stores an empty text, which splitRoles reads back as no roles.
std::string joinRoles(const std::vector<std::string>& roles)
{
    std::string text;
    for (const auto& role : roles) {
        if (!text.empty())
            text += ',';
        text += role;
    }
    return text;
}

// Expects a statement already stepped onto a row selected with kAccountColumns; any non-zero
// locked value reads as true.
Account readAccount(SQLite::Statement& q)
{
    Account a;
    a.id = q.getColumn(0).getInt64();
    a.account = q.getColumn(1).getString();
    a.passwordMd5 = q.getColumn(2).getString();
    a.pin = q.getColumn(3).getString();
    a.phone = q.getColumn(4).getString();
    a.roles = splitRoles(q.getColumn(5).getString());
    a.displayName = q.getColumn(6).getString();
    a.locked = q.getColumn(7).getInt() != 0;
    a.createdAtMs = q.getColumn(8).getInt64();
    return a;
}

} // namespace

bool Account::hasRole(const std::string& role) const
{
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Only the first matching row is read. The column name is spliced into the SQL text and the value
// is bound; the callers below pass only the fixed names account, pin and phone.
BackendResult<std::optional<Account>> AccountStore::findWhere(const char* column, const std::string& value) const
{
    return db_->run([&](SQLite::Database& db) -> std::optional<Account> {
        SQLite::Statement q(db, std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE " + column + " = ?");
        q.bind(1, value);
        if (!q.executeStep())
            return std::nullopt;
        return readAccount(q);
    });
}

BackendResult<std::optional<Account>> AccountStore::findById(int64_t id) const
{
    return db_->run([&](SQLite::Database& db) -> std::optional<Account> {
        SQLite::Statement q(db, std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?");
        q.bind(1, id);
        if (!q.executeStep())
            return std::nullopt;
        return readAccount(q);
    });
}

BackendResult<std::optional<Account>> AccountStore::findByAccount(const std::string& account) const
{
    return findWhere("account", account);
}

BackendResult<std::optional<Account>> AccountStore::findByPin(const std::string& pin) const
{
    return findWhere("pin", pin);
}

BackendResult<std::optional<Account>> AccountStore::findByPhone(const std::string& phone) const
{
    return findWhere("phone", phone);
}

BackendResult<std::vector<Account>> AccountStore::list() const
{
    return db_->run([](SQLite::Database& db) {
        std::vector<Account> accounts;
        SQLite::Statement q(db, std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY id");
        while (q.executeStep())
            accounts.push_back(readAccount(q));
        return accounts;
    });
}

// Unequal lengths fail at once. Otherwise each character is compared after lower-casing, so "ABC1"
// matches a stored "abc1".
bool AccountStore::passwordMatches(const Account& account, const std::string& md5Hex)
{
    if (md5Hex.size() != account.passwordMd5.size())
        return false;
    for (size_t i = 0; i < md5Hex.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(md5Hex[i]))
            != std::tolower(static_cast<unsigned char>(account.passwordMd5[i])))
            return false;
    return true;
}

BackendResult<int64_t> AccountStore::create(const Account& account)
{
    return db_->run([&](SQLite::Database& db) { return insertInto(db, account); });
}

// Lower-cases the digest before it is stored, so the stored form stays lower-case whatever case
// the caller sends.
BackendResult<bool> AccountStore::setPasswordMd5(int64_t id, const std::string& md5Hex)
{
    std::string lower = md5Hex;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return updateColumn(id, "password_md5", lower);
}

BackendResult<bool> AccountStore::setPhone(int64_t id, const std::string& phone)
{
    return updateColumn(id, "phone", phone);
}

// Gives true only when the UPDATE changed at least one row, so an unknown id answers false rather
// than an error.
BackendResult<bool> AccountStore::updateColumn(int64_t id, const char* column, const std::string& value)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db, std::string("UPDATE accounts SET ") + column + " = ? WHERE id = ?");
        q.bind(1, value);
        q.bind(2, id);
        return q.exec() > 0;
    });
}

// Runs on the given connection and opens no transaction of its own. The new id is the connection's
// last insert row id, read straight after the insert. Unlike setPasswordMd5, this stores the
// digest in the case it is given.
int64_t AccountStore::insertInto(SQLite::Database& db, const Account& account)
{
    SQLite::Statement q(db,
        "INSERT INTO accounts (account, password_md5, pin, phone, roles, "
        "display_name, locked, created_at_ms) VALUES (?,?,?,?,?,?,?,?)");
    q.bind(1, account.account);
    q.bind(2, account.passwordMd5);
    q.bind(3, account.pin);
    q.bind(4, account.phone);
    q.bind(5, joinRoles(account.roles));
    q.bind(6, account.displayName);
    q.bind(7, account.locked ? 1 : 0);
    q.bind(8, account.createdAtMs);
    q.exec();
    return db.getLastInsertRowid();
}

} // namespace backend
