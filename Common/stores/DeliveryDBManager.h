#pragma once

// The delivery store: the promoter's delivery tasks in the local table "DeliveryTable", tagged
// with the owning account, for the three lists "待交接" (0, to hand over), "待送货" (1, to deliver)
// and "已完成" (2, done). Closed until `initDeliveryData` opens it for the signed-in account, which
// the login does only with the delivery and pickup feature switched on.
//
// Rows fetched from the service (`insertDeliveryModel`) are not stored when they are older than
// 15 days by the store time; rows the screens write back (the hand-over, sign and reject) are
// stored whatever their age, so a signed task never sticks in an earlier list.
//
// One instance per application process; main thread only, except the purge at opening, which runs
// on the object-relational layer's background queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/models/DeliveryModel.h"
#include "Common/stores/LocalTable.h"

class DeliveryDBManager {
public:
    // +[DeliveryDBManager sharedDeliveryDBManager]
    static std::shared_ptr<DeliveryDBManager> sharedDeliveryDBManager();

    DeliveryDBManager(const DeliveryDBManager&) = delete;
    DeliveryDBManager& operator=(const DeliveryDBManager&) = delete;

    // Takes the signed-in account, then opens the table and purges old rows.
    void initDeliveryData();
    void initDB();
    bool isOpen() const { return table_.isOpen(); }

    // YES when the row is older than 15 days by the store time: a done row by when it was stored,
    // any other by its hand-over time (a time that does not read counts as too old).
    bool isMoreThanSevenDay(const DeliveryModel& row) const;
    // The date of a "yyyy-MM-dd HH:mm" text in seconds since 1970; 1970 for one that does not read.
    static double dateFromString(const std::optional<std::string>& text);
    double getCurrentTime() const;

    // The hand-over: each task moves to list 1.
    void insertDeliveryList(const std::vector<std::shared_ptr<DeliveryModel>>& list);
    // A task fetched from the service: stamped with the store time, the account and no calls.
    void insertDeliveryModel(const std::shared_ptr<DeliveryModel>& row);
    void updateDeliveryModel(const std::shared_ptr<DeliveryModel>& row);
    // The age-guarded write; the name is the design's, shared with the pickup store.
    void updateDBPickupModel(const std::shared_ptr<DeliveryModel>& row);
    void deleteDeliveryModel(const std::shared_ptr<DeliveryModel>& row);

    // One list of the current account, hand-over time newest first, at most 1000 rows.
    std::vector<std::shared_ptr<DeliveryModel>> getAllDeliveryModelWithType(long type);
    // Rows of one list (0, 1, 2); 0 for any other.
    int getDeliveryModelTotalWithType(long type);
    int getDeliveryAllModelTotal();

private:
    DeliveryDBManager();

    static constexpr double kAgeLimit = 1296000; // 15 days
    static constexpr int kListLimit = 1000;

    static bool isOlderThanLimit(const DeliveryModel& row, double now);
    void write(const std::shared_ptr<DeliveryModel>& row, bool ageGuarded);

    std::optional<std::string> userAccout_;
    LocalTable<DeliveryModel> table_;
};
