#pragma once

// Retailer accounts: login name, pin, password digest, phone and roles. The delivery service,
// the gateway and the account service all find the signed-in account here.

#include "backend/core/BackendError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
} // namespace SQLite

namespace backend {

class Database;

struct Account {
    int64_t id = 0;
    std::string account;
    std::string passwordMd5; // 32 lower-case hex digits
    std::string pin;
    std::string phone;
    std::vector<std::string> roles;
    std::string displayName;
    bool locked = false;
    int64_t createdAtMs = 0;

    bool hasRole(const std::string& role) const;
};

// The role that admits an account to the field-promoter application.
inline constexpr const char* kPromoterRole = "promoter";

class AccountStore {
public:
    explicit AccountStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    BackendResult<std::optional<Account>> findById(int64_t id) const;
    BackendResult<std::optional<Account>> findByAccount(const std::string& account) const;
    BackendResult<std::optional<Account>> findByPin(const std::string& pin) const;
    BackendResult<std::optional<Account>> findByPhone(const std::string& phone) const;
    BackendResult<std::vector<Account>> list() const;
    // Compares the digest case-insensitively, as clients differ in the case of their hex digits.
    static bool passwordMatches(const Account& account, const std::string& md5Hex);
    BackendResult<int64_t> create(const Account& account);
    // A new password digest (lower-case) for the account; false when there is no such account.
    BackendResult<bool> setPasswordMd5(int64_t id, const std::string& md5Hex);
    // The account's phone; an empty text unbinds it.
    BackendResult<bool> setPhone(int64_t id, const std::string& phone);
    // The insert itself, for callers already inside a transaction (the demo seed).
    static int64_t insertInto(SQLite::Database& db, const Account& account);

private:
    BackendResult<std::optional<Account>> findWhere(const char* column, const std::string& value) const;
    BackendResult<bool> updateColumn(int64_t id, const char* column, const std::string& value);

    std::shared_ptr<Database> db_;
};

} // namespace backend
