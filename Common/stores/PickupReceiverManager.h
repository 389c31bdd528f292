#pragma once

// The pickup store: the promoter's pickup tasks in the local table "PickupTable", tagged with the
// owning account, for the lists "待取货" (1: to pick up) and "已完成" (2: picked up or stopped),
// paged ten rows at a time by the pickup screens. A push line of category 60 becomes a new unread
// task, which the application delegate is told of (`receivePickupMessage`) while the delivery and
// pickup feature is switched on. Closed until `initPickupData` opens it for the signed-in account,
// which the login does only with the feature on.
//
// Tasks from a push (`insertPickupModel`) are not stored when their agreed pickup time lies more
// than 15 days before the store time; tasks the screens write back are stored whatever their age.
//
// The store owns the push client (`QHHVKPush`) and is its delegate: opening the store connects
// the client for the signed-in promoter's escaped pin. The client stays for later openings by the
// same user; an opening by another user ends it for good and makes one for the new pin.
//
// One instance per application process; main thread only, except the purge at opening and the
// page searches, which run on the object-relational layer's background queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/models/PickupModel.h"
#include "Common/push/QHHVKPush.h"
#include "Common/stores/LocalTable.h"

class AppDelegateInterface;

class PickupReceiverManager : public HVKPushDelegate, public std::enable_shared_from_this<PickupReceiverManager> {
public:
    using PageResult = std::function<void(std::vector<std::shared_ptr<PickupModel>> rows)>;

    // +[PickupReceiverManager sharedPickupReceiverManager]
    static std::shared_ptr<PickupReceiverManager> sharedPickupReceiverManager();

    PickupReceiverManager(const PickupReceiverManager&) = delete;
    PickupReceiverManager& operator=(const PickupReceiverManager&) = delete;

    // Takes the application delegate, the signed-in user's escaped pin and account, opens the
    // table, purges old rows and connects the push client.
    void initPickupData();
    void initDB();
    bool isOpen() const { return table_.isOpen(); }
    // The escaped pin taken at the last opening (the push client's register identifier).
    const std::optional<std::string>& userPin() const { return userPin_; }

    // NO without an agreed pickup time (0); otherwise YES when it lies more than 15 days before
    // the store time.
    bool isMoreThanSevenDay(const PickupModel& row) const;
    static double dateFromString(const std::optional<std::string>& text);
    double getCurrentTime() const;

    // A task from a push: the account, no calls, status 0 (to pick up), stamped with the store time.
    void insertPickupModel(const std::shared_ptr<PickupModel>& row);
    void updatePickupModel(const std::shared_ptr<PickupModel>& row);
    // The age-guarded write.
    void updateDBPickupModel(const std::shared_ptr<PickupModel>& row);
    void deletePickupModel(const std::shared_ptr<PickupModel>& row);

    // Rows of list 1 or 2 of the current account; 0 for any other list.
    int getPickupModelTotal(long type);
    // One page of list 1 or 2, agreed pickup time newest first; `result` is called on the layer's
    // background queue. Any other list never calls it.
    void asynPickupData(long type, int start, int count, PageResult result);
    int getUnreadPickupNumber();

    // Connects the push client unless it is connected.
    void pickupReceiverConnect();
    // Closes the push client's connection; it stays closed until `pickupReceiverConnect`.
    void pickupReceiverDisconnect();
    // The push client, once an opening with a pin has made it.
    const std::shared_ptr<QHHVKPush>& push() const { return push_; }

    // HVKPushDelegate
    // One push payload: category 60 carries one task as JSON text in `message`. It is stored as a
    // task to pick up, replacing any row of its waybill, and unread when it came with status 0.
    void receivedPush(const nlohmann::json& payload) override;
    // The service ended the user's login.
    void logoutSignal() override;

private:
    PickupReceiverManager();

    static constexpr double kAgeLimit = 1296000; // 15 days

    static bool isOlderThanLimit(const PickupModel& row, double now);
    static std::optional<std::string> listClause(long type);
    void write(const std::shared_ptr<PickupModel>& row, bool ageGuarded);

    // The delegate owns the application's objects, not the other way round.
    std::weak_ptr<AppDelegateInterface> appDel_;
    std::optional<std::string> userPin_;
    std::optional<std::string> userAccount_;
    LocalTable<PickupModel> table_;
    std::shared_ptr<QHHVKPush> push_;
};
