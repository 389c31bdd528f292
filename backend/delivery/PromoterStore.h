#pragma once

// Promoters (the account's cooperation point, promotion id, areas, bank card), the customers they
// brought in and their contracts.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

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

struct Promoter {
    int64_t accountId = 0;
    std::string staffName;
    std::string cooperationName;
    std::string cooperationCode; // also the station code of the finance queries
    std::string tgId;
    std::string phone;
    std::vector<std::string> promotionAreas;
    std::vector<std::string> deliveryAreas;
    std::optional<std::string> bankAccount;
    bool walletOpened = false;
};

struct CustomerCounts {
    int64_t week = 0;
    int64_t month = 0;
    int64_t all = 0;
};

struct CustomerPage {
    nlohmann::json list = nlohmann::json::array();
    int64_t totalRow = 0;
};

class PromoterStore {
public:
    explicit PromoterStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    BackendResult<std::optional<Promoter>> findByAccount(int64_t accountId) const;
    BackendResult<std::optional<Promoter>> findByStationCode(const std::string& code) const;
    BackendResult<CustomerCounts> customerCounts(int64_t promoterId, int64_t nowMs) const;
    // Customers created since `sinceMs` (0: all), newest first, one page (1-based).
    BackendResult<CustomerPage> customers(int64_t promoterId, int64_t sinceMs, int64_t page, int64_t pageSize) const;
    BackendResult<nlohmann::json> contracts(int64_t promoterId) const;

    static void insertInto(SQLite::Database& db, const Promoter& promoter);

private:
    BackendResult<std::optional<Promoter>> findWhere(const char* column, const std::string& value) const;

    std::shared_ptr<Database> db_;
};

} // namespace backend
