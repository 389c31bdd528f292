/*
 * Stores and lists feedback and crash reports in SQLite. Each add runs in one transaction. It
 * first counts the owner's rows from the last hour and returns an empty optional at the limit;
 * otherwise it inserts the row and prunes the oldest rows of the owner and of the table.
 * `ReportOwner` lets one code path serve both tables by supplying the owner expression and how to
 * bind it. The listings page by ascending id after `page.since`.
 */
#include "backend/fieldtools/ReportStore.h"

#include "backend/core/Database.h"
#include "backend/core/Envelope.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"

#include <functional>

namespace backend {
namespace {

constexpr int64_t kHourMs = 60 * 60 * 1000;

// Which device a row of a report table came from, as an SQL expression, and how a statement binds
// the device of the report at hand at a parameter.
struct ReportOwner {
    // The table name and the owner expression are spliced into the SQL text. `bind` fills one
    // parameter with the owner of the report being added.
    std::string table;
    std::string expression;
    std::function<void(SQLite::Statement&, int)> bind;
};

// True when the owner already has kReportsPerDevicePerHour rows received in the last hour. Because
// this check runs before the insert, that many rows are accepted per hour and the next one is
// refused. IS is used instead of = so that a NULL owner matches NULL; feedback without an account
// therefore shares one count.
bool reportsOverLimit(SQLite::Database& db, const ReportOwner& owner, int64_t nowMs)
{
    SQLite::Statement q(db,
        "SELECT COUNT(*) FROM " + owner.table + " WHERE received_at_ms > ? AND " + owner.expression + " IS ?");
    q.bind(1, nowMs - kHourMs);
    owner.bind(q, 2);
    return q.executeStep() && q.getColumn(0).getInt64() >= ReportStore::kReportsPerDevicePerHour;
}

// Drops the oldest rows of the device past its share, then the oldest of the table past its own.
void dropOldestReports(SQLite::Database& db, const ReportOwner& owner)
{
    // The owner expression appears twice, so the owner is bound at both parameters. The rows kept
    // are the owner's kRowsPerDevice highest ids.
    SQLite::Statement mine(db,
        "DELETE FROM " + owner.table + " WHERE " + owner.expression + " IS ? AND id NOT IN (SELECT id FROM "
            + owner.table + " WHERE " + owner.expression + " IS ? ORDER BY id DESC LIMIT ?)");
    owner.bind(mine, 1);
    owner.bind(mine, 2);
    mine.bind(3, ReportStore::kRowsPerDevice);
    mine.exec();
    // The table-wide cap runs second, across all owners.
    SQLite::Statement all(db,
        "DELETE FROM " + owner.table + " WHERE id NOT IN (SELECT id FROM " + owner.table
            + " ORDER BY id DESC LIMIT ?)");
    all.bind(1, ReportStore::kRowsInAll);
    all.exec();
}

} // namespace

BackendResult<std::optional<int64_t>> ReportStore::addFeedback(std::optional<int64_t> accountId,
    const std::string& userAccount, const std::string& content, const std::string& type, const nlohmann::json& fields,
    int64_t nowMs)
{
    // A missing account id binds NULL, both in the count and in the inserted row.
    const ReportOwner owner { "feedback", "account_id", [&](SQLite::Statement& q, int at) {
                                 if (accountId)
                                     q.bind(at, *accountId);
                                 else
                                     q.bind(at);
                             } };
    // The count, the insert and the pruning share one transaction. A call over the limit returns
    // an empty optional and inserts nothing.
    return db_->transaction([&](SQLite::Database& db) -> std::optional<int64_t> {
        if (reportsOverLimit(db, owner, nowMs))
            return std::nullopt;
        SQLite::Statement q(db,
            "INSERT INTO feedback (account_id, user_account, content, "
            "feedback_type, fields, received_at_ms) VALUES (?,?,?,?,?,?)");
        owner.bind(q, 1);
        q.bind(2, userAccount);
        q.bind(3, content);
        q.bind(4, type);
        q.bind(5, Envelope::dump(fields));
        q.bind(6, nowMs);
        q.exec();
        const int64_t id = db.getLastInsertRowid();
        dropOldestReports(db, owner);
        return id;
    });
}

BackendResult<nlohmann::json> ReportStore::feedback(const ListingPage& page) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT id, account_id, user_account, content, feedback_type, fields, "
            "received_at_ms FROM feedback WHERE id > ? ORDER BY id LIMIT ?");
        // Pages by id: it returns rows after `page.since` in ascending id, at most `page.limit` of
        // them. The last id seen continues the listing.
        q.bind(1, page.since);
        q.bind(2, page.limit);
        while (q.executeStep()) {
            nlohmann::json item = { { "id", q.getColumn(0).getInt64() }, { "userAccount", q.getColumn(2).getString() },
                { "content", q.getColumn(3).getString() }, { "feedbackType", q.getColumn(4).getString() },
                { "fields", nlohmann::json::parse(q.getColumn(5).getString(), nullptr, false) },
                { "receivedAtMs", q.getColumn(6).getInt64() } };
            item["accountId"]
                = q.getColumn(1).isNull() ? nlohmann::json(nullptr) : nlohmann::json(q.getColumn(1).getInt64());
            list.push_back(std::move(item));
        }
        return list;
    });
}

BackendResult<std::optional<int64_t>> ReportStore::addCrash(const nlohmann::json& fields, const std::string& rawBody,
    int64_t nowMs)
{
    const auto device = fields.find("deviceId");
    // An absent deviceId counts as '', which is also what the coalesce gives stored rows that have
    // none.
    const std::string deviceId = device != fields.end() && device->is_string() ? device->get<std::string>() : "";
    // Crash rows have no device column, so the owner is read from the stored fields JSON.
    const ReportOwner owner { "crash_reports", "coalesce(json_extract(fields, '$.deviceId'), '')",
        [&](SQLite::Statement& q, int at) { q.bind(at, deviceId); } };
    return db_->transaction([&](SQLite::Database& db) -> std::optional<int64_t> {
        if (reportsOverLimit(db, owner, nowMs))
            return std::nullopt;
        SQLite::Statement q(db, "INSERT INTO crash_reports (fields, raw_body, received_at_ms) VALUES (?,?,?)");
        q.bind(1, Envelope::dump(fields));
        // Binding a pointer with a size stores the body as a blob, byte for byte, whatever its
        // encoding.
        q.bind(2, rawBody.data(), static_cast<int>(rawBody.size()));
        q.bind(3, nowMs);
        q.exec();
        const int64_t id = db.getLastInsertRowid();
        dropOldestReports(db, owner);
        return id;
    });
}

BackendResult<nlohmann::json> ReportStore::crashes(const ListingPage& page) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT id, fields, raw_body, received_at_ms FROM crash_reports WHERE id > ? ORDER BY id LIMIT ?");
        q.bind(1, page.since);
        q.bind(2, page.limit);
        while (q.executeStep()) {
            const auto blob = q.getColumn(2);
            const std::string raw(static_cast<const char*>(blob.getBlob()), blob.getBytes());
            list.push_back({ { "id", q.getColumn(0).getInt64() },
                { "fields", nlohmann::json::parse(q.getColumn(1).getString(), nullptr, false) },
                { "rawBody", FormDecoding::sanitizeUtf8(raw) }, { "receivedAtMs", q.getColumn(3).getInt64() } });
        }
        return list;
    });
}

} // namespace backend
