#include "backend/fieldtools/ReportStore.h"

#include "backend/core/Database.h"
#include "backend/core/Envelope.h"
#include "backend/core/FormDecoding.h"

namespace backend {

BackendResult<int64_t> ReportStore::addFeedback(std::optional<int64_t> accountId, const std::string& userAccount,
    const std::string& content, const std::string& type, const nlohmann::json& fields, int64_t nowMs)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db,
            "INSERT INTO feedback (account_id, user_account, content, "
            "feedback_type, fields, received_at_ms) VALUES (?,?,?,?,?,?)");
        if (accountId)
            q.bind(1, *accountId);
        else
            q.bind(1);
        q.bind(2, userAccount);
        q.bind(3, content);
        q.bind(4, type);
        q.bind(5, Envelope::dump(fields));
        q.bind(6, nowMs);
        q.exec();
        return db.getLastInsertRowid();
    });
}

BackendResult<nlohmann::json> ReportStore::feedback() const
{
    return db_->run([](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT id, account_id, user_account, content, feedback_type, fields, "
            "received_at_ms FROM feedback ORDER BY id");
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

BackendResult<int64_t> ReportStore::addCrash(const nlohmann::json& fields, const std::string& rawBody, int64_t nowMs)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db, "INSERT INTO crash_reports (fields, raw_body, received_at_ms) VALUES (?,?,?)");
        q.bind(1, Envelope::dump(fields));
        q.bind(2, rawBody.data(), static_cast<int>(rawBody.size()));
        q.bind(3, nowMs);
        q.exec();
        return db.getLastInsertRowid();
    });
}

BackendResult<nlohmann::json> ReportStore::crashes() const
{
    return db_->run([](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db, "SELECT id, fields, raw_body, received_at_ms FROM crash_reports ORDER BY id");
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
