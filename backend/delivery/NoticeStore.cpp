/*
 * Stores notices in the `notices` table and reads them back for polling. `fromJson` turns a JSON
 * object into a checked `Notice` and reports the first problem in `why`. `add` and `insertInto`
 * write one row. `since` lists, for one account and channel, the notices whose visible time lies
 * in (afterMs, nowMs], with top notices first.
 */
#include "backend/delivery/NoticeStore.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/Database.h"
#include "backend/core/PublicUrl.h"

namespace backend {

std::optional<Notice> Notice::fromJson(const nlohmann::json& v, int64_t nowMs, std::string& why)
{
    if (!v.is_object()) {
        why = "a notice is a JSON object";
        return std::nullopt;
    }
    Notice n;
    // Both times default to the call's now, so a notice given neither time becomes visible
    // immediately.
    n.publishAtMs = nowMs;
    n.visibleSinceMs = nowMs;
    const auto text = [&](const char* key, std::string& out, bool required) {
        // The comma expression sets `why` and yields false. An absent optional field keeps its
        // default and passes.
        if (!v.contains(key))
            return !required || (why = std::string(key) + " is required", false);
        if (!v[key].is_string())
            return (why = std::string(key) + " must be text", false);
        out = v[key].get<std::string>();
        return true;
    };
    // Generic over the target's type, so the same lambda fills both `int` and `int64_t` fields. An
    // absent key leaves the default in place.
    const auto integer = [&](const char* key, auto& out) {
        if (!v.contains(key))
            return true;
        if (!v[key].is_number_integer())
            return (why = std::string(key) + " must be an integer", false);
        out = v[key].get<std::decay_t<decltype(out)>>();
        return true;
    };
    if (!text("title", n.title, true) || !text("txtContent", n.txtContent, true)
        || !text("noticeContent", n.noticeContent, false) || !text("imageUrl", n.image, false)
        || !integer("channel", n.channel) || !integer("noticeType", n.noticeType)
        || !integer("publishAtMs", n.publishAtMs) || !integer("visibleSinceMs", n.visibleSinceMs))
        return std::nullopt;
    // A back-dated publish time must not fall before clients' last query times. With publishAtMs
    // 1000 and now 5000, visibleSinceMs becomes 5000, so the next poll still picks it up; a future
    // publish time stays as given.
    if (v.contains("publishAtMs") && !v.contains("visibleSinceMs"))
        n.visibleSinceMs = std::max(n.publishAtMs, nowMs);
    if (v.contains("isTop")) {
        if (!v["isTop"].is_boolean() && !v["isTop"].is_number_integer())
            return (why = "isTop must be a boolean", std::nullopt);
        // Integers are accepted as well as booleans; any nonzero value means true.
        n.isTop = v["isTop"].is_boolean() ? v["isTop"].get<bool>() : v["isTop"].get<int>() != 0;
    }
    // A null `accountId` is treated like an absent one: the notice is for everyone.
    if (v.contains("accountId") && !v["accountId"].is_null()) {
        if (!v["accountId"].is_number_integer())
            return (why = "accountId must be an integer", std::nullopt);
        n.accountId = v["accountId"].get<int64_t>();
    }
    // Checked after parsing, so the default channel 1 passes when `channel` is absent.
    if (n.channel != 1 && n.channel != 2)
        return (why = "channel must be 1 or 2", std::nullopt);
    return n;
}

BackendResult<nlohmann::json> NoticeStore::since(int64_t accountId, int channel, int64_t afterMs, int64_t nowMs,
    const std::string& base) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        // The window is open below and closed above. Rows are kept when they have no account
        // (everyone) or are for this account. The id breaks ties between notices published at the
        // same time.
        SQLite::Statement q(db,
            "SELECT id, notice_type, title, txt_content, notice_content, image, "
            "publish_at_ms, is_top FROM notices WHERE channel = ? AND "
            "visible_since_ms > ? AND visible_since_ms <= ? AND "
            "(account_id IS NULL OR account_id = ?) "
            "ORDER BY is_top DESC, publish_at_ms DESC, id DESC");
        q.bind(1, channel);
        q.bind(2, afterMs);
        q.bind(3, nowMs);
        q.bind(4, accountId);
        while (q.executeStep()) {
            nlohmann::json n = { { "id", q.getColumn(0).getInt64() }, { "noticeType", q.getColumn(1).getInt() },
                { "noticeTitle", q.getColumn(2).getString() },
                { "txtContent", withHost(q.getColumn(3).getString(), base) },
                { "imageUrl", absoluteUrl(base, q.getColumn(5).getString()) },
                { "publishTime", ChinaTime::minuteText(q.getColumn(6).getInt64()) },
                { "isTop", q.getColumn(7).getInt() } };
            // `noticeContent` appears in a reply only when it is non-empty.
            if (!q.getColumn(4).getString().empty())
                n["noticeContent"] = q.getColumn(4).getString();
            list.push_back(std::move(n));
        }
        return list;
    });
}

BackendResult<int64_t> NoticeStore::add(const Notice& notice)
{
    // `add` is `insertInto` run through the database wrapper. It returns the new row id, or the
    // wrapper's failure.
    return db_->run([&](SQLite::Database& db) { return insertInto(db, notice); });
}

int64_t NoticeStore::insertInto(SQLite::Database& db, const Notice& n)
{
    SQLite::Statement q(db,
        "INSERT INTO notices (id, channel, notice_type, title, txt_content, "
        "notice_content, image, publish_at_ms, visible_since_ms, is_top, "
        "account_id) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    // A positive id is stored as given. Otherwise NULL is bound, so the id is left to the insert.
    if (n.id > 0)
        q.bind(1, n.id);
    else
        q.bind(1);
    q.bind(2, n.channel);
    q.bind(3, n.noticeType);
    q.bind(4, n.title);
    q.bind(5, n.txtContent);
    q.bind(6, n.noticeContent);
    q.bind(7, n.image);
    q.bind(8, n.publishAtMs);
    q.bind(9, n.visibleSinceMs);
    q.bind(10, n.isTop ? 1 : 0);
    // NULL `account_id` marks a notice for everyone, which is what the `IS NULL` branch in `since`
    // matches.
    if (n.accountId)
        q.bind(11, *n.accountId);
    else
        q.bind(11);
    q.exec();
    return db.getLastInsertRowid();
}

} // namespace backend
