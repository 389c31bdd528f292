/*
 * Sends pickup tasks as category-60 push messages and remembers, per message uuid, the waybill
 * code of the task it carried, in a bounded record whose entries expire. When the acknowledgement
 * route reports a uuid, the remembered waybill is acknowledged in the task store. `sendPending`
 * runs on each registration and resends the account's pending pickups that were never
 * acknowledged. The mutex guards only the uuid map; the push channel and the stores are called
 * outside it.
 */
#include "backend/push/PickupPushes.h"

#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"

namespace backend {

PickupPushes::PickupPushes(std::shared_ptr<BackendContext> context, PushChannel& push)
    : context_(std::move(context))
    , push_(push)
{
}

PushChannel::SendResult PickupPushes::send(const std::string& registerId, const PickupTask& task)
{
    const nlohmann::json payload
        = { { "socketCategory", kPickupCategory }, { "message", Envelope::dump(task.toMessageJson()) } };
    // The uuid is generated by the channel, so the message is sent first and remembered
    // afterwards, even when no phone was connected to receive it.
    auto sent = push_.send(registerId, kPickupCategory, payload);
    const int64_t now = context_->clock->nowMs();
    std::lock_guard lock(mutex_);
    waybillByUuid_.touch(sent.uuid, now) = task.waybillCode;
    return sent;
}

void PickupPushes::sendPending(const std::string& registerId)
{
    // Clients register with the percent-escaped pin.
    const auto decoded = FormDecoding::percentDecode(registerId, FormDecoding::PlusAsSpace::No);
    // An identifier that does not decode is looked up as it stands.
    auto account = context_->accounts->findByPin(decoded ? *decoded : registerId);
    // An unknown pin or a failed lookup sends nothing.
    if (!account.hasValue() || !account.value())
        return;
    auto pending = context_->tasks->unacknowledgedPendingPickups(account.value()->id);
    if (!pending.hasValue())
        return;
    // Each task is sent under the identifier as registered, not the decoded pin, so the channel
    // finds the session by its own key.
    for (const auto& task : pending.value())
        send(registerId, task);
}

void PickupPushes::acknowledged(const std::string& uuid)
{
    std::string waybill;
    {
        const int64_t now = context_->clock->nowMs();
        std::lock_guard lock(mutex_);
        const std::string* found = waybillByUuid_.find(uuid, now);
        if (!found)
            return;
        // The waybill is copied out so that the task store is called after the lock is released.
        waybill = *found;
        // Erased so that a repeated acknowledgement of the same uuid does not reach the store a
        // second time.
        waybillByUuid_.erase(uuid);
    }
    // A task that has gone meanwhile has nothing left to acknowledge.
    (void)context_->tasks->acknowledgePickup(waybill, context_->clock->nowMs());
}

void PickupPushes::clear()
{
    std::lock_guard lock(mutex_);
    waybillByUuid_.clear();
}

} // namespace backend
