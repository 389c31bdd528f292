/*
 * Answers promoters' commission questions from fee_lines and settlements. It gives totals for the
 * summary screen, unsettled lines grouped or paged by business type, the settlement sheets of a
 * station with their fee rows, and the lines of one sheet. A fee line is unsettled while
 * settlement_id is NULL. Money is stored in fen and answered through yuan(), and day and month
 * boundaries come from ChinaTime.
 */
#include "backend/delivery/CommissionStore.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/Database.h"
#include "backend/core/Money.h"

namespace backend {
namespace {

// Sums one column of a promoter's fee lines under an extra condition that must contain exactly two
// placeholders, bound to a and b; COALESCE turns no matching rows into 0. column and where are
// pasted into the SQL text, and the callers here pass fixed strings.
int64_t sumWhere(SQLite::Database& db, const std::string& column, const std::string& where, int64_t promoterId,
    int64_t a, int64_t b)
{
    SQLite::Statement q(db,
        "SELECT COALESCE(SUM(" + column + "), 0) FROM fee_lines WHERE promoter_id = ? AND " + where);
    q.bind(1, promoterId);
    q.bind(2, a);
    q.bind(3, b);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

} // namespace

// Maps the business type codes 1 to 6 and 11 to 14 to display names. Any other code gives an empty
// string, which unsettledSums passes on as the name.
std::string feeTypeName(int businessType)
{
    switch (businessType) {
    case 1:
        return "代购订单提成";
    case 2:
        return "推广客户订单提成";
    case 3:
        return "取件单提成";
    case 4:
        return "送件单提成";
    case 5:
        return "税金";
    case 6:
        return "调账";
    case 11:
        return "代购订单退货代扣";
    case 12:
        return "推广客户订单退货代扣";
    case 13:
        return "取件单退货代扣";
    case 14:
        return "送件单退货代扣";
    default:
        return "";
    }
}

BackendResult<FeeSummary> CommissionStore::summary(int64_t promoterId, int64_t nowMs) const
{
    return db_->run([&](SQLite::Database& db) {
        FeeSummary s;
        const int64_t today = ChinaTime::startOfDay(nowMs);
        // Yesterday is the 24 hours before today's start in China time, that is [today - 86400000,
        // today).
        const int64_t yesterday = today - 24LL * 3600 * 1000;
        const int64_t month = ChinaTime::startOfMonth(nowMs);
        // Yesterday counts every line, settled or not, while the month figures below count only
        // unsettled ones.
        s.yesterdayFen
            = sumWhere(db, "money_fen", "created_at_ms >= ? AND created_at_ms < ?", promoterId, yesterday, today);
        // nowMs + 1 as the exclusive bound includes a line stamped exactly nowMs.
        s.currentMonthFen = sumWhere(db, "money_fen",
            "settlement_id IS NULL AND created_at_ms >= ? AND created_at_ms < ?", promoterId, month, nowMs + 1);
        // Sales count the order amounts of business types 1 and 2 only.
        s.currentMonthSaleFen = sumWhere(db, "order_amount_fen",
            "settlement_id IS NULL AND business_type IN (1, 2) AND created_at_ms >= ? AND created_at_ms < ?",
            promoterId, month, nowMs + 1);
        // What was confirmed this month: the sheets settled (created) since the month began.
        SQLite::Statement q(db,
            "SELECT COALESCE(SUM(ap_fen - ar_fen), 0) FROM settlements "
            "WHERE promoter_id = ? AND created_at_ms >= ? AND created_at_ms <= ?");
        q.bind(1, promoterId);
        q.bind(2, month);
        // This upper bound is inclusive, matching the nowMs + 1 bounds above.
        q.bind(3, nowMs);
        q.executeStep();
        s.currentMonthConfirmedFen = q.getColumn(0).getInt64();
        return s;
    });
}

BackendResult<nlohmann::json> CommissionStore::unsettledSums(int64_t promoterId, int64_t beginMs, int64_t endMs) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        // Returns one row per business type that has unsettled lines in [beginMs, endMs); types
        // with none are absent rather than zero.
        SQLite::Statement q(db,
            "SELECT business_type, SUM(money_fen) FROM fee_lines WHERE "
            "promoter_id = ? AND settlement_id IS NULL AND created_at_ms >= ? "
            "AND created_at_ms < ? GROUP BY business_type ORDER BY business_type");
        q.bind(1, promoterId);
        q.bind(2, beginMs);
        q.bind(3, endMs);
        while (q.executeStep()) {
            const int type = q.getColumn(0).getInt();
            list.push_back({ { "businessObject", feeTypeName(type) }, { "businessType", type },
                { "sumMoney", yuan(q.getColumn(1).getInt64()) } });
        }
        return list;
    });
}

BackendResult<FeePage> CommissionStore::unsettledLines(int64_t promoterId, int businessType, int64_t beginMs,
    int64_t endMs, int64_t page) const
{
    return db_->run([&](SQLite::Database& db) {
        FeePage result;
        const char* where = "promoter_id = ? AND settlement_id IS NULL AND business_type = ? "
                            "AND created_at_ms >= ? AND created_at_ms < ?";
        // The count and the page use the same condition text and the same four bindings, so
        // totalRow counts exactly the rows being paged.
        SQLite::Statement count(db, std::string("SELECT COUNT(*) FROM fee_lines WHERE ") + where);
        count.bind(1, promoterId);
        count.bind(2, businessType);
        count.bind(3, beginMs);
        count.bind(4, endMs);
        count.executeStep();
        result.totalRow = count.getColumn(0).getInt64();
        SQLite::Statement q(db,
            std::string("SELECT id, bill_code, order_amount_fen, money_fen, "
                        "org_name, created_at_ms FROM fee_lines WHERE ")
                + where + " ORDER BY created_at_ms DESC, id DESC LIMIT ? OFFSET ?");
        q.bind(1, promoterId);
        q.bind(2, businessType);
        q.bind(3, beginMs);
        q.bind(4, endMs);
        q.bind(5, kPageSize);
        // page is 1-based: page 3 skips 2 * kPageSize rows.
        q.bind(6, (page - 1) * kPageSize);
        // businessType in each row echoes the argument, since every row matched it.
        while (q.executeStep())
            result.rows.push_back({ { "id", q.getColumn(0).getInt64() }, { "billCode", q.getColumn(1).getString() },
                { "orderAmount", yuan(q.getColumn(2).getInt64()) }, { "money", yuan(q.getColumn(3).getInt64()) },
                { "settlementOrgname", q.getColumn(4).getString() }, { "businessType", businessType },
                { "createTime", q.getColumn(5).getInt64() } });
        return result;
    });
}

BackendResult<nlohmann::json> CommissionStore::sheetsSettledBetween(const std::string& stationCode, int64_t beginMs,
    int64_t endMs) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json sheets = nlohmann::json::array();
        // Sheets are chosen by station, not promoter, created in [beginMs, endMs), oldest first.
        SQLite::Statement q(db,
            "SELECT id, ap_fen, ar_fen, org_name, apply_time, created_at_ms, status "
            "FROM settlements WHERE station_code = ? AND created_at_ms >= ? "
            "AND created_at_ms < ? ORDER BY created_at_ms, id");
        q.bind(1, stationCode);
        q.bind(2, beginMs);
        q.bind(3, endMs);
        while (q.executeStep()) {
            const int64_t id = q.getColumn(0).getInt64();
            nlohmann::json fees = nlohmann::json::array();
            // Runs one fee query per sheet, and each fee repeats its sheet's id as settlementId.
            SQLite::Statement f(db,
                "SELECT arap_type, bill_count, business_type, fee_type, money_fen "
                "FROM settlement_fees WHERE settlement_id = ? ORDER BY id");
            f.bind(1, id);
            while (f.executeStep())
                fees.push_back({ { "arapType", f.getColumn(0).getInt() }, { "billCount", f.getColumn(1).getInt() },
                    { "businessType", f.getColumn(2).getInt() }, { "feeType", f.getColumn(3).getInt() },
                    { "settlementId", id }, { "money", yuan(f.getColumn(4).getInt64()) } });
            sheets.push_back({ { "id", id }, { "apMoney", yuan(q.getColumn(1).getInt64()) },
                { "arMoney", yuan(q.getColumn(2).getInt64()) }, { "settlementOrgname", q.getColumn(3).getString() },
                { "applyTime", q.getColumn(4).getString() }, { "createTime", q.getColumn(5).getInt64() },
                { "status", q.getColumn(6).getInt() }, { "stationCode", stationCode }, { "feeVos", fees } });
        }
        return sheets;
    });
}

BackendResult<std::optional<std::string>> CommissionStore::sheetStation(int64_t settlementId) const
{
    // An empty optional means no sheet has this id; a store failure comes back separately through
    // the result.
    return db_->run([&](SQLite::Database& db) -> std::optional<std::string> {
        SQLite::Statement q(db, "SELECT station_code FROM settlements WHERE id = ?");
        q.bind(1, settlementId);
        if (!q.executeStep())
            return std::nullopt;
        return q.getColumn(0).getString();
    });
}

BackendResult<FeePage> CommissionStore::sheetLines(int64_t settlementId, int64_t page) const
{
    return db_->run([&](SQLite::Database& db) {
        FeePage result;
        // Lines are selected by sheet id only; sheetStation gives the sheet's station for callers
        // that compare it.
        SQLite::Statement count(db, "SELECT COUNT(*) FROM fee_lines WHERE settlement_id = ?");
        count.bind(1, settlementId);
        count.executeStep();
        result.totalRow = count.getColumn(0).getInt64();
        // Rows come oldest first here, unlike the unsettled list.
        SQLite::Statement q(db,
            "SELECT bill_code, business_type, money_fen, order_amount_fen FROM "
            "fee_lines WHERE settlement_id = ? ORDER BY created_at_ms, id "
            "LIMIT ? OFFSET ?");
        q.bind(1, settlementId);
        q.bind(2, kPageSize);
        q.bind(3, (page - 1) * kPageSize);
        while (q.executeStep())
            result.rows.push_back(
                { { "billCode", q.getColumn(0).getString() }, { "businessType", q.getColumn(1).getInt() },
                    { "money", yuan(q.getColumn(2).getInt64()) }, { "orderAmount", yuan(q.getColumn(3).getInt64()) } });
        return result;
    });
}

} // namespace backend
