#pragma once

// How the simulator's HTTP handler threads, which must never touch a view, get work done on the
// main run loop: the work is posted there and the handler waits for its answer, at most for the
// time given. The work answers through the `reply` it is handed, at once or later (after the
// screen has settled); the first answer counts, later ones are ignored.
//
// When the wait times out the work may still run afterwards: the answer's slot is shared between
// the two sides, so a late answer lands in a slot nobody reads. The work is dropped unrun when the
// run loop is gone with it.
//
//   auto answer = callOnMainThread<int>([](auto reply) { reply(computeOnMain()); }, 5.0);
//   if (!answer) ... the main loop did not answer in time ...

#include "platform/dispatch/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sim {

template <class T>
std::optional<T> callOnMainThread(std::function<void(std::function<void(T)> reply)> work, double timeoutSeconds)
{
    struct Slot {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<T> value;
    };
    auto slot = std::make_shared<Slot>();
    auto reply = [slot](T value) {
        std::lock_guard lock(slot->mutex);
        if (slot->value)
            return;
        slot->value = std::move(value);
        slot->answered.notify_all();
    };
    platform::RunLoop::main().post([work = std::move(work), reply] { work(reply); });
    std::unique_lock lock(slot->mutex);
    slot->answered.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
        [&] { return slot->value.has_value(); });
    return std::move(slot->value);
}

} // namespace sim
