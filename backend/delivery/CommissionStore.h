#pragma once

// A promoter's commission: fee lines (one per order, fee type and amount) that stay unsettled
// until a monthly settlement sheet takes them, the sheets with their fee items, and the sums the
// home page, the commission overview and the finance gateway queries answer with. All figures
// are derived from the same lines, so the home page's month figure, the overview and the per-type
// sums always agree.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace backend {

class Database;

struct FeeSummary {
    int64_t yesterdayFen = 0;
    int64_t currentMonthFen = 0;
    int64_t currentMonthConfirmedFen = 0;
    int64_t currentMonthSaleFen = 0;
};

struct FeePage {
    nlohmann::json rows = nlohmann::json::array();
    int64_t totalRow = 0;
};

// Names of the fee types, by business type code.
std::string feeTypeName(int businessType);

class CommissionStore {
public:
    static constexpr int64_t kPageSize = 10;

    explicit CommissionStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    BackendResult<FeeSummary> summary(int64_t promoterId, int64_t nowMs) const;
    // Unsettled sums per fee type of lines created in [beginMs, endMs).
    BackendResult<nlohmann::json> unsettledSums(int64_t promoterId, int64_t beginMs, int64_t endMs) const;
    BackendResult<FeePage> unsettledLines(int64_t promoterId, int businessType, int64_t beginMs, int64_t endMs,
        int64_t page) const;
    // The sheets of a station settled (created) in [beginMs, endMs), oldest first, each with its
    // "feeVos": what the history shows under the month of their settlement.
    BackendResult<nlohmann::json> sheetsSettledBetween(const std::string& stationCode, int64_t beginMs,
        int64_t endMs) const;
    // The station code of a sheet; nothing for an unknown sheet.
    BackendResult<std::optional<std::string>> sheetStation(int64_t settlementId) const;
    BackendResult<FeePage> sheetLines(int64_t settlementId, int64_t page) const;

private:
    std::shared_ptr<Database> db_;
};

} // namespace backend
