/*
 * Parses delivery and pickup tasks from JSON, stores them in the deliveries and pickups tables,
 * lists them, and changes their states. Every sign, reject, finish and stop goes through act,
 * which reads the current state and only updates a pending task, inside one transaction. Pickup
 * pushes are tracked in pickup_acks: unacknowledgedPendingPickups skips any waybill found there,
 * and acknowledgePickup adds one. Pickup rows are read through kPickupColumns, whose column order
 * pickupOfRow mirrors.
 */
#include "backend/delivery/TaskStore.h"

#include "backend/core/ChinaTime.h"
#include "backend/core/Database.h"

namespace backend {
namespace {

// The seven pickup flag names. Both PickupTask::fromJson and toMessageJson go over exactly this
// list, so a flag missing here is neither read nor sent.
const char* kPickupFlags[] = { "haveReceipt", "haveReceiptCopy", "isUnpack", "havenExaminingReport", "haveFetchBill",
    "isNewBill", "havePack" };

// Copies a string field into out. A missing optional key leaves out at its default and succeeds. A
// missing required key or a non-string value sets why and fails.
bool readText(const nlohmann::json& v, const char* key, std::string& out, bool required, std::string& why)
{
    if (!v.contains(key)) {
        if (required)
            why = std::string(key) + " is required";
        // Note that an empty string passes here, so callers check required fields for emptiness
        // themselves.
        return !required;
    }
    if (!v[key].is_string()) {
        why = std::string(key) + " must be text";
        return false;
    }
    out = v[key].get<std::string>();
    return true;
}

// A missing key succeeds and leaves out at its default; any non-integer value fails, so 1.5 or "3"
// is refused.
template <typename T>
bool readInt(const nlohmann::json& v, const char* key, T& out, std::string& why)
{
    if (!v.contains(key))
        return true;
    if (!v[key].is_number_integer()) {
        why = std::string(key) + " must be an integer";
        return false;
    }
    out = v[key].get<T>();
    return true;
}

} // namespace

// Builds a delivery task from a JSON object, or returns std::nullopt with the reason in why.
std::optional<DeliveryTask> DeliveryTask::fromJson(const nlohmann::json& v, std::string& why)
{
    if (!v.is_object()) {
        why = "a delivery task is a JSON object";
        return std::nullopt;
    }
    DeliveryTask t;
    int state = 0;
    // The || chain stops at the first failing field, so why names only that one. The address is
    // read from the key "recevierAddress".
    if (!readText(v, "waybillCode", t.waybillCode, true, why) || !readText(v, "receiver", t.receiver, true, why)
        || !readText(v, "receiverTel", t.receiverTel, false, why)
        || !readText(v, "recevierAddress", t.address, false, why) || !readInt(v, "promoterId", t.promoterId, why)
        || !readInt(v, "receiveMoneyFen", t.receiveMoneyFen, why) || !readInt(v, "assignedAtMs", t.assignedAtMs, why)
        || !readInt(v, "state", state, why))
        return std::nullopt;
    if (t.waybillCode.empty()) {
        why = "waybillCode must not be empty";
        return std::nullopt;
    }
    // The state is range-checked before the cast so the enum only ever holds one of its four named
    // values; {"state":4} fails here.
    if (state < 0 || state > 3) {
        why = "state must be 0 to 3";
        return std::nullopt;
    }
    t.state = static_cast<TaskState>(state);
    return t;
}

// estimateFetchAtMs is sent under the key estimateFetchTime.
nlohmann::json PickupTask::toMessageJson() const
{
    nlohmann::json j = { { "orderId", orderId }, { "waybillCode", waybillCode }, { "customName", customName },
        { "customTel", customTel }, { "customAddress", customAddress }, { "remark", remark },
        { "attachDetail", attachDetail }, { "goodsDetailList", goodsDetailList }, { "supportType", supportType },
        { "goodsAmount", goodsAmount }, { "estimateFetchTime", estimateFetchAtMs } };
    // Every listed flag is sent. One that is missing from flags or is not an integer is sent as 0.
    for (const char* flag : kPickupFlags)
        j[flag]
            = flags.is_object() && flags.contains(flag) && flags[flag].is_number_integer() ? flags[flag].get<int>() : 0;
    return j;
}

// Fields that are absent keep the struct defaults: supportType 10, goodsAmount 1, state Pending
// and createdAtMs 0. The state is not read from the JSON at all.
std::optional<PickupTask> PickupTask::fromJson(const nlohmann::json& v, std::string& why)
{
    if (!v.is_object()) {
        why = "a pickup task is a JSON object";
        return std::nullopt;
    }
    PickupTask t;
    if (!readText(v, "waybillCode", t.waybillCode, true, why) || !readText(v, "orderId", t.orderId, false, why)
        || !readText(v, "customName", t.customName, true, why) || !readText(v, "customTel", t.customTel, false, why)
        || !readText(v, "customAddress", t.customAddress, false, why) || !readText(v, "remark", t.remark, false, why)
        || !readText(v, "attachDetail", t.attachDetail, false, why)
        || !readText(v, "goodsDetailList", t.goodsDetailList, false, why)
        || !readInt(v, "promoterId", t.promoterId, why) || !readInt(v, "supportType", t.supportType, why)
        || !readInt(v, "goodsAmount", t.goodsAmount, why) || !readInt(v, "estimateFetchTime", t.estimateFetchAtMs, why))
        return std::nullopt;
    if (t.waybillCode.empty()) {
        why = "waybillCode must not be empty";
        return std::nullopt;
    }
    // flags is rebuilt from the listed names only, each 0 when absent, so any other keys in the
    // input are dropped.
    for (const char* flag : kPickupFlags) {
        int value = 0;
        if (!readInt(v, flag, value, why))
            return std::nullopt;
        t.flags[flag] = value;
    }
    return t;
}

// Only state 0 rows whose assigned time lies in (afterMs, nowMs] are listed, ordered by assigned
// time and then waybill.
BackendResult<nlohmann::json> TaskStore::deliveriesSince(int64_t promoterId, int64_t afterMs, int64_t nowMs) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db,
            "SELECT waybill_code, receiver, receiver_tel, address, "
            "receive_money_fen, assigned_at_ms FROM deliveries WHERE "
            "promoter_id = ? AND state = 0 AND assigned_at_ms > ? AND "
            "assigned_at_ms <= ? ORDER BY assigned_at_ms, waybill_code");
        q.bind(1, promoterId);
        q.bind(2, afterMs);
        q.bind(3, nowMs);
        // receiveMoney converts fen to yuan, so 1250 becomes 12.5. Each entry also repeats nowMs
        // as queryTime text.
        while (q.executeStep())
            list.push_back({ { "waybillCode", q.getColumn(0).getString() }, { "receiver", q.getColumn(1).getString() },
                { "receiverTel", q.getColumn(2).getString() }, { "recevierAddress", q.getColumn(3).getString() },
                { "receiveMoney", static_cast<double>(q.getColumn(4).getInt64()) / 100.0 },
                { "handoverTimeStr", ChinaTime::dateTimeText(q.getColumn(5).getInt64()) },
                { "queryTime", std::to_string(nowMs) } });
        return list;
    });
}

// Listed by the sort column and then by type code.
BackendResult<nlohmann::json> TaskStore::rejectReasons() const
{
    return db_->run([](SQLite::Database& db) {
        nlohmann::json list = nlohmann::json::array();
        SQLite::Statement q(db, "SELECT type_code, type_name FROM reject_reasons ORDER BY sort, type_code");
        while (q.executeStep())
            list.push_back({ { "typeCode", q.getColumn(0).getInt64() }, { "typeName", q.getColumn(1).getString() } });
        return list;
    });
}

// True exactly when a reject_reasons row has this type code.
BackendResult<bool> TaskStore::rejectReasonExists(int64_t code) const
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT 1 FROM reject_reasons WHERE type_code = ?");
        q.bind(1, code);
        return q.executeStep();
    });
}

// Shared body of the four task actions. table is pasted into the SQL text and is only ever
// "deliveries" or "pickups" from the wrappers below.
BackendResult<ReplyCode> TaskStore::act(const char* table, int64_t promoterId, const std::string& waybill, TaskState to,
    std::optional<int64_t> reason, int64_t nowMs)
{
    // The state read and the update run in one transaction, so the check and the change apply
    // together.
    return db_->transaction([&](SQLite::Database& db) {
        SQLite::Statement q(db,
            std::string("SELECT state FROM ") + table + " WHERE waybill_code = ? AND promoter_id = ?");
        q.bind(1, waybill);
        q.bind(2, promoterId);
        // A waybill with no row, or one that belongs to another promoter, is answered as deleted.
        if (!q.executeStep())
            return ReplyCode::OrderDeleted;
        // Only a Pending task goes on to the update. Completed gives -5, RejectedOrStopped gives
        // -6 and Deleted gives -4, with nothing written.
        switch (static_cast<TaskState>(q.getColumn(0).getInt())) {
        case TaskState::Completed:
            return ReplyCode::AlreadyCompleted;
        case TaskState::RejectedOrStopped:
            return ReplyCode::AlreadyRejected;
        case TaskState::Deleted:
            return ReplyCode::OrderDeleted;
        case TaskState::Pending:
            break;
        }
        // Only the deliveries table has a reject_reason column. A sign binds NULL there, so only a
        // reject leaves a reason.
        const bool withReason = std::string(table) == "deliveries";
        SQLite::Statement u(db,
            std::string("UPDATE ") + table + " SET state = ?, finished_at_ms = ?"
                + (withReason ? ", reject_reason = ?" : "") + " WHERE waybill_code = ?");
        u.bind(1, static_cast<int>(to));
        u.bind(2, nowMs);
        int index = 3;
        // The placeholder index moves by one only when the reason column is in the statement,
        // which keeps the waybill at the last position either way.
        if (withReason) {
            if (reason)
                u.bind(index++, *reason);
            else
                u.bind(index++);
        }
        u.bind(index, waybill);
        u.exec();
        return ReplyCode::Ok;
    });
}

// Signing completes a delivery; rejectDelivery, finishPickup and stopPickup below differ only in
// the table, the target state and whether a reason is passed.
BackendResult<ReplyCode> TaskStore::signDelivery(int64_t promoterId, const std::string& waybill, int64_t nowMs)
{
    return act("deliveries", promoterId, waybill, TaskState::Completed, std::nullopt, nowMs);
}

BackendResult<ReplyCode> TaskStore::rejectDelivery(int64_t promoterId, const std::string& waybill, int64_t reason,
    int64_t nowMs)
{
    return act("deliveries", promoterId, waybill, TaskState::RejectedOrStopped, reason, nowMs);
}

BackendResult<ReplyCode> TaskStore::finishPickup(int64_t promoterId, const std::string& waybill, int64_t nowMs)
{
    return act("pickups", promoterId, waybill, TaskState::Completed, std::nullopt, nowMs);
}

BackendResult<ReplyCode> TaskStore::stopPickup(int64_t promoterId, const std::string& waybill, int64_t nowMs)
{
    return act("pickups", promoterId, waybill, TaskState::RejectedOrStopped, std::nullopt, nowMs);
}

// Both add calls wrap the static insert in db_->run.
BackendResult<Done> TaskStore::addDelivery(const DeliveryTask& task)
{
    return db_->run([&](SQLite::Database& db) {
        insertDelivery(db, task);
        return Done {};
    });
}

BackendResult<Done> TaskStore::addPickup(const PickupTask& task)
{
    return db_->run([&](SQLite::Database& db) {
        insertPickup(db, task);
        return Done {};
    });
}

// Sets the state directly, without act's pending check and without touching finished_at_ms. The
// result is true when exec reports a changed row.
BackendResult<bool> TaskStore::setDeliveryState(const std::string& waybill, TaskState state)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement u(db, "UPDATE deliveries SET state = ? WHERE waybill_code = ?");
        u.bind(1, static_cast<int>(state));
        u.bind(2, waybill);
        return u.exec() > 0;
    });
}

BackendResult<bool> TaskStore::setPickupState(const std::string& waybill, TaskState state)
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement u(db, "UPDATE pickups SET state = ? WHERE waybill_code = ?");
        u.bind(1, static_cast<int>(state));
        u.bind(2, waybill);
        return u.exec() > 0;
    });
}

namespace {

// The trailing space lets callers append a WHERE clause directly. pickupOfRow indexes the columns
// in this order.
constexpr char kPickupColumns[]
    = "SELECT waybill_code, promoter_id, order_id, custom_name, custom_tel, custom_address, remark, "
      "attach_detail, goods_detail_list, support_type, flags, goods_amount, estimate_fetch_at_ms, "
      "created_at_ms, state FROM pickups ";

// Builds a PickupTask from one row selected with kPickupColumns.
PickupTask pickupOfRow(SQLite::Statement& q)
{
    PickupTask t;
    t.waybillCode = q.getColumn(0).getString();
    t.promoterId = q.getColumn(1).getInt64();
    t.orderId = q.getColumn(2).getString();
    t.customName = q.getColumn(3).getString();
    t.customTel = q.getColumn(4).getString();
    t.customAddress = q.getColumn(5).getString();
    t.remark = q.getColumn(6).getString();
    t.attachDetail = q.getColumn(7).getString();
    t.goodsDetailList = q.getColumn(8).getString();
    t.supportType = q.getColumn(9).getInt();
    // Stored flags that fail to parse, or that parse to anything other than an object, become an
    // empty object.
    t.flags = nlohmann::json::parse(q.getColumn(10).getString(), nullptr, false);
    if (!t.flags.is_object())
        t.flags = nlohmann::json::object();
    t.goodsAmount = q.getColumn(11).getInt();
    t.estimateFetchAtMs = q.getColumn(12).getInt64();
    t.createdAtMs = q.getColumn(13).getInt64();
    t.state = static_cast<TaskState>(q.getColumn(14).getInt());
    return t;
}

} // namespace

BackendResult<std::optional<PickupTask>> TaskStore::pickup(const std::string& waybill) const
{
    return db_->run([&](SQLite::Database& db) -> std::optional<PickupTask> {
        SQLite::Statement q(db, std::string(kPickupColumns) + "WHERE waybill_code = ?");
        q.bind(1, waybill);
        if (!q.executeStep())
            return std::nullopt;
        return pickupOfRow(q);
    });
}

// A waybill found in pickup_acks is skipped, so every push is listed only until one
// acknowledgement is recorded.
BackendResult<std::vector<PickupTask>> TaskStore::unacknowledgedPendingPickups(int64_t promoterId) const
{
    return db_->run([&](SQLite::Database& db) {
        SQLite::Statement q(db,
            std::string(kPickupColumns)
                + "WHERE promoter_id = ? AND state = 0 AND waybill_code NOT IN "
                  "(SELECT waybill_code FROM pickup_acks) ORDER BY created_at_ms, waybill_code");
        q.bind(1, promoterId);
        std::vector<PickupTask> tasks;
        while (q.executeStep())
            tasks.push_back(pickupOfRow(q));
        return tasks;
    });
}

BackendResult<bool> TaskStore::acknowledgePickup(const std::string& waybill, int64_t nowMs)
{
    return db_->run([&](SQLite::Database& db) {
        // The SELECT yields a row only when the waybill exists in pickups, so an unknown waybill
        // inserts nothing. OR IGNORE skips a row that a constraint on pickup_acks refuses.
        SQLite::Statement q(db,
            "INSERT OR IGNORE INTO pickup_acks (waybill_code, acked_at_ms) "
            "SELECT waybill_code, ? FROM pickups WHERE waybill_code = ?");
        q.bind(1, nowMs);
        q.bind(2, waybill);
        // Any case where no row was added, whether an unknown waybill or an ignored row, returns
        // false.
        return q.exec() > 0;
    });
}

// Placeholders follow the INSERT column list; the stored state is the task's own, not forced to
// Pending.
void TaskStore::insertDelivery(SQLite::Database& db, const DeliveryTask& t)
{
    SQLite::Statement q(db,
        "INSERT INTO deliveries (waybill_code, promoter_id, receiver, receiver_tel, "
        "address, receive_money_fen, assigned_at_ms, state) VALUES (?,?,?,?,?,?,?,?)");
    q.bind(1, t.waybillCode);
    q.bind(2, t.promoterId);
    q.bind(3, t.receiver);
    q.bind(4, t.receiverTel);
    q.bind(5, t.address);
    q.bind(6, t.receiveMoneyFen);
    q.bind(7, t.assignedAtMs);
    q.bind(8, static_cast<int>(t.state));
    q.exec();
}

// Binding order follows this INSERT list, in which state comes before created_at_ms, unlike
// kPickupColumns. flags is stored as JSON text, which pickupOfRow parses back.
void TaskStore::insertPickup(SQLite::Database& db, const PickupTask& t)
{
    SQLite::Statement q(db,
        "INSERT INTO pickups (waybill_code, promoter_id, order_id, custom_name, "
        "custom_tel, custom_address, remark, attach_detail, goods_detail_list, "
        "support_type, flags, goods_amount, estimate_fetch_at_ms, state, "
        "created_at_ms) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    q.bind(1, t.waybillCode);
    q.bind(2, t.promoterId);
    q.bind(3, t.orderId);
    q.bind(4, t.customName);
    q.bind(5, t.customTel);
    q.bind(6, t.customAddress);
    q.bind(7, t.remark);
    q.bind(8, t.attachDetail);
    q.bind(9, t.goodsDetailList);
    q.bind(10, t.supportType);
    q.bind(11, t.flags.dump());
    q.bind(12, t.goodsAmount);
    q.bind(13, t.estimateFetchAtMs);
    q.bind(14, static_cast<int>(t.state));
    q.bind(15, t.createdAtMs);
    q.exec();
}

} // namespace backend
