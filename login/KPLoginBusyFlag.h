#pragma once

// The facade's busy flag (`requestBlocked`): lets one guarded request run at a time. It is set
// on the caller's thread when a guarded operation starts and cleared on the worker where that
// request's answer arrives, so it is atomic.
//
// The flag belongs to the request that set it. Setting it hands out an owner mark, which the
// facade gives to the request it starts; only that mark clears the flag again. The answer of a
// request that bypassed the guard (the login with captcha answer, logout, the reports) therefore
// cannot open the gate for a second guarded request while the first is still running.
//
//   auto owner = busyFlag->tryBlock();       // nothing: busy, refuse the operation
//   request->holdRequestBlock(busyFlag, *owner);
//   request->serviceWithService(facade);     // its exchange clears the flag when it answers

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class KPLoginBusyFlag {
public:
    using Owner = uint64_t;

    static std::shared_ptr<KPLoginBusyFlag> create();

    KPLoginBusyFlag(const KPLoginBusyFlag&) = delete;
    KPLoginBusyFlag& operator=(const KPLoginBusyFlag&) = delete;

    // Sets the flag when it is clear and answers the new owner's mark; nothing while it is set.
    std::optional<Owner> tryBlock();
    // Clears the flag when `owner` holds it; answers whether it did.
    bool clear(Owner owner);
    bool isBlocked() const { return owner_.load() != kNoOwner; }

private:
    KPLoginBusyFlag() = default;

    static constexpr Owner kNoOwner = 0;
    std::atomic<Owner> owner_ { kNoOwner };
    std::atomic<Owner> nextOwner_ { 1 };
};
