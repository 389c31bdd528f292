/*
 * Reads and writes promoters, counts and pages the customers linked to a promoter, and lists that
 * promoter's contracts, each query running through the shared Database wrapper. Promoter rows are
 * read through one fixed column list that the row reader indexes in the same order. insertInto
 * writes the same fields back, storing the area lists as JSON array text that the reader parses
 * again. Customer counts and customer pages share one counting query, so a page's total always
 * uses the same filter as its rows.
 */
#include "backend/delivery/PromoterStore.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/Database.h"

namespace backend {
namespace {

// Parses JSON array text into its string items. Invalid text, a non-array or non-string items give
// nothing, so ["a",1,"b"] yields {"a","b"} and broken text yields an empty list.
std::vector<std::string> jsonTexts(const std::string& text)
{
    std::vector<std::string> out;
    // With exceptions turned off, a parse failure gives a discarded value, which is not an array,
    // so the loop below is skipped.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_array())
        for (const auto& item : parsed)
            if (item.is_string())
                out.push_back(item.get<std::string>());
    return out;
}

// Column indexes must match the order of kPromoterColumns.
Promoter readPromoter(SQLite::Statement& q)
{
    Promoter p;
    p.accountId = q.getColumn(0).getInt64();
    p.staffName = q.getColumn(1).getString();
    p.cooperationName = q.getColumn(2).getString();
    p.cooperationCode = q.getColumn(3).getString();
    p.tgId = q.getColumn(4).getString();
    p.phone = q.getColumn(5).getString();
    p.promotionAreas = jsonTexts(q.getColumn(6).getString());
    p.deliveryAreas = jsonTexts(q.getColumn(7).getString());
    // A NULL bank account stays std::nullopt, which insertInto writes back as NULL.
    if (!q.getColumn(8).isNull())
        p.bankAccount = q.getColumn(8).getString();
    p.walletOpened = q.getColumn(9).getInt() != 0;
    return p;
}

// The shared SELECT list for every promoter lookup; reordering it means reordering readPromoter
// too.
constexpr const char* kPromoterColumns
    = "account_id, staff_name, cooperation_name, cooperation_code, tg_id, phone, promotion_areas, "
      "delivery_areas, bank_account, wallet_opened";

// Counts the promoter's customers created at or after sinceMs; customerCounts and customers both
// use it.
int64_t countSince(SQLite::Database& db, int64_t promoterId, int64_t sinceMs)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM customers WHERE promoter_id = ? AND created_at_ms >= ?");
    q.bind(1, promoterId);
    q.bind(2, sinceMs);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

} // namespace

// Returns the first matching promoter, or std::nullopt when no row matches. The column name is
// pasted into the SQL text and only the value is bound, so column must be one of the fixed names
// passed by the callers below.
BackendResult<std::optional<Promoter>> PromoterStore::findWhere(const char* column, const std::string& value) const
{
    return db_->run([&](SQLite::Database& db) -> std::optional<Promoter> {
        SQLite::Statement q(db, std::string("SELECT ") + kPromoterColumns + " FROM promoters WHERE " + column + " = ?");
        q.bind(1, value);
        if (!q.executeStep())
            return std::nullopt;
        return readPromoter(q);
    });
}

BackendResult<std::optional<Promoter>> PromoterStore::findByAccount(int64_t accountId) const
{
    // The account id is turned into text so it can go through the single text-bound lookup.
    return findWhere("account_id", std::to_string(accountId));
}

BackendResult<std::optional<Promoter>> PromoterStore::findByStationCode(const std::string& code) const
{
    return findWhere("cooperation_code", code);
}

// Three separate counts in one run call: since the start of the ChinaTime week, since the start of
// its month, and since INT64_MIN, which every created_at_ms value passes.
BackendResult<CustomerCounts> PromoterStore::customerCounts(int64_t promoterId, int64_t nowMs) const
{
    return db_->run([&](SQLite::Database& db) {
        CustomerCounts counts;
        counts.week = countSince(db, promoterId, ChinaTime::startOfWeek(nowMs));
        counts.month = countSince(db, promoterId, ChinaTime::startOfMonth(nowMs));
        counts.all = countSince(db, promoterId, INT64_MIN);
        return counts;
    });
}

// page is 1-based: page 3 with pageSize 20 skips 40 rows and returns at most 20.
BackendResult<CustomerPage> PromoterStore::customers(int64_t promoterId, int64_t sinceMs, int64_t page,
    int64_t pageSize) const
{
    return db_->run([&](SQLite::Database& db) {
        CustomerPage result;
        // totalRow uses the same promoter and time filter as the rows, so it counts every page,
        // not just this one.
        result.totalRow = countSince(db, promoterId, sinceMs);
        // id DESC breaks ties between customers created in the same millisecond, which keeps the
        // order fixed from one page to the next.
        SQLite::Statement q(db,
            "SELECT qh_account, created_at_ms FROM customers WHERE promoter_id = ? "
            "AND created_at_ms >= ? ORDER BY created_at_ms DESC, id DESC "
            "LIMIT ? OFFSET ?");
        q.bind(1, promoterId);
        q.bind(2, sinceMs);
        q.bind(3, pageSize);
        q.bind(4, (page - 1) * pageSize);
        while (q.executeStep())
            result.list.push_back(
                { { "qhAccount", q.getColumn(0).getString() }, { "createTime", q.getColumn(1).getInt64() } });
        return result;
    });
}

// Returns a JSON array of the promoter's contracts in id order, empty when there are none.
BackendResult<nlohmann::json> PromoterStore::contracts(int64_t promoterId) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT cooperation_code, subject_name, apply_date, effective_date, "
            "expiration_date, audit_status, contract_no FROM contracts "
            "WHERE promoter_id = ? ORDER BY id");
        q.bind(1, promoterId);
        while (q.executeStep()) {
            nlohmann::json c = { { "cooperationCode", q.getColumn(0).getString() },
                { "contractSubjectName", q.getColumn(1).getString() }, { "applyDateStr", q.getColumn(2).getString() },
                { "effectiveDateStr", q.getColumn(3).getString() }, { "expirationDateStr", q.getColumn(4).getString() },
                { "auditStatus", q.getColumn(5).getInt() } };
            // contractNo is the only field that can come back as JSON null; the other columns are
            // read as text or as an integer.
            c["contractNo"]
                = q.getColumn(6).isNull() ? nlohmann::json(nullptr) : nlohmann::json(q.getColumn(6).getString());
            list.push_back(std::move(c));
        }
        return list;
    });
}

// Takes the raw SQLite connection rather than going through db_, so it runs within whatever the
// caller already has open.
void PromoterStore::insertInto(SQLite::Database& db, const Promoter& p)
{
    SQLite::Statement q(db,
        "INSERT INTO promoters (account_id, staff_name, cooperation_name, "
        "cooperation_code, tg_id, phone, promotion_areas, delivery_areas, "
        "bank_account, wallet_opened) VALUES (?,?,?,?,?,?,?,?,?,?)");
    q.bind(1, p.accountId);
    q.bind(2, p.staffName);
    q.bind(3, p.cooperationName);
    q.bind(4, p.cooperationCode);
    q.bind(5, p.tgId);
    q.bind(6, p.phone);
    // Areas are stored as JSON array text, which jsonTexts turns back into a list.
    q.bind(7, nlohmann::json(p.promotionAreas).dump());
    q.bind(8, nlohmann::json(p.deliveryAreas).dump());
    // Binding with no value stores NULL for a missing bank account.
    if (p.bankAccount)
        q.bind(9, *p.bankAccount);
    else
        q.bind(9);
    q.bind(10, p.walletOpened ? 1 : 0);
    q.exec();
}

} // namespace backend
