#pragma once

// Delivery tasks (parcels a promoter hands over to their receivers) and pickup tasks (parcels to
// collect from customers), with their states. An action on a task answers from the task's state
// at that moment, so what another terminal did first is visible:
//   0 done, -4 the order was deleted (or is not this promoter's), -5 already completed,
//   -6 already rejected or stopped.

#include "backend/core/BackendError.h"
#include "backend/core/Envelope.h"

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

enum class TaskState : int { Pending = 0, Completed = 1, RejectedOrStopped = 2, Deleted = 3 };

struct DeliveryTask {
    std::string waybillCode;
    int64_t promoterId = 0;
    std::string receiver;
    std::string receiverTel;
    std::string address;
    int64_t receiveMoneyFen = 0;
    int64_t assignedAtMs = 0;
    TaskState state = TaskState::Pending;

    static std::optional<DeliveryTask> fromJson(const nlohmann::json& value, std::string& why);
};

struct PickupTask {
    std::string waybillCode;
    int64_t promoterId = 0;
    std::string orderId;
    std::string customName;
    std::string customTel;
    std::string customAddress;
    std::string remark;
    std::string attachDetail;
    std::string goodsDetailList;
    int supportType = 10;
    nlohmann::json flags = nlohmann::json::object(); // haveReceipt, isUnpack, ...
    int goodsAmount = 1;
    int64_t estimateFetchAtMs = 0;
    int64_t createdAtMs = 0;
    TaskState state = TaskState::Pending;

    // The task as the pickup store reads it from a push message.
    nlohmann::json toMessageJson() const;
    static std::optional<PickupTask> fromJson(const nlohmann::json& value, std::string& why);
};

class TaskStore {
public:
    explicit TaskStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    // Pending tasks assigned after `afterMs` (and not after now), oldest first.
    BackendResult<nlohmann::json> deliveriesSince(int64_t promoterId, int64_t afterMs, int64_t nowMs) const;
    BackendResult<nlohmann::json> rejectReasons() const;
    BackendResult<bool> rejectReasonExists(int64_t code) const;
    BackendResult<ReplyCode> signDelivery(int64_t promoterId, const std::string& waybill, int64_t nowMs);
    BackendResult<ReplyCode> rejectDelivery(int64_t promoterId, const std::string& waybill, int64_t reason,
        int64_t nowMs);
    BackendResult<ReplyCode> finishPickup(int64_t promoterId, const std::string& waybill, int64_t nowMs);
    BackendResult<ReplyCode> stopPickup(int64_t promoterId, const std::string& waybill, int64_t nowMs);

    BackendResult<Done> addDelivery(const DeliveryTask& task);
    BackendResult<Done> addPickup(const PickupTask& task);
    // Sets a task's state directly (the control port, to simulate another terminal or a
    // deleted order); false for an unknown waybill.
    BackendResult<bool> setDeliveryState(const std::string& waybill, TaskState state);
    BackendResult<bool> setPickupState(const std::string& waybill, TaskState state);
    BackendResult<std::optional<PickupTask>> pickup(const std::string& waybill) const;
    // The promoter's pending pickup tasks whose push no phone has acknowledged, oldest first.
    BackendResult<std::vector<PickupTask>> unacknowledgedPendingPickups(int64_t promoterId) const;
    // Records that a phone acknowledged the task's push; false for an unknown or already
    // acknowledged task.
    BackendResult<bool> acknowledgePickup(const std::string& waybill, int64_t nowMs);

    static void insertDelivery(SQLite::Database& db, const DeliveryTask& task);
    static void insertPickup(SQLite::Database& db, const PickupTask& task);

private:
    BackendResult<ReplyCode> act(const char* table, int64_t promoterId, const std::string& waybill, TaskState to,
        std::optional<int64_t> reason, int64_t nowMs);

    std::shared_ptr<Database> db_;
};

} // namespace backend
