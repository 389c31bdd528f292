#pragma once

// Pickup tasks sent to promoters' phones as push messages of category 60
// ({"socketCategory": 60, "message": the task's JSON text}). A task counts as delivered once a
// phone acknowledges its message; until then every registration of the promoter's phone on the
// push channel sends it again, once per registration, so tasks added while no phone listened (the
// demo promoter's seeded ones among them) reach the next phone that registers.
//
// Owned by the server; called from the push channel's thread (registrations), the delivery
// service's handlers (acknowledgements) and the control port. Thread-safe.

#include "backend/core/BoundedRecords.h"
#include "backend/delivery/TaskStore.h"
#include "backend/push/PushChannel.h"

#include <memory>
#include <mutex>
#include <string>

namespace backend {

struct BackendContext;

class PickupPushes {
public:
    static constexpr int64_t kPickupCategory = 60;
    // The messages awaiting acknowledgement that are remembered: the newest, for a day. A message
    // forgotten unacknowledged leaves its task pending, so the next registration sends it again.
    static constexpr size_t kMaxUnacknowledged = 10000;
    static constexpr int64_t kUnacknowledgedLifetimeMs = 24LL * 3600 * 1000;

    PickupPushes(std::shared_ptr<BackendContext> context, PushChannel& push);
    PickupPushes(const PickupPushes&) = delete;
    PickupPushes& operator=(const PickupPushes&) = delete;

    // Sends the task to the phone registered under `registerId` and remembers the message.
    PushChannel::SendResult send(const std::string& registerId, const PickupTask& task);
    // A phone registered: the account's pending tasks that no phone acknowledged, oldest first.
    void sendPending(const std::string& registerId);
    // A phone acknowledged a message: its task, when it carried one, is acknowledged.
    void acknowledged(const std::string& uuid);
    // Forgets the messages sent (the data's reset).
    void clear();

private:
    std::shared_ptr<BackendContext> context_;
    PushChannel& push_;
    std::mutex mutex_;
    BoundedRecords<std::string, std::string> waybillByUuid_ { kMaxUnacknowledged, kUnacknowledgedLifetimeMs };
};

} // namespace backend
