#pragma once

// The device's network, as the simulator and tests set it. Changing the state announces it on
// the main queue: first to every registered observer (in the order they registered; one removed
// before its turn is not called), then as DeviceNetworkStateDidChangeNotification on the default
// notification centre of the application current at that moment, with the monitor as object and
// {"wifi": bool, "cellular": bool, "radioAccessTechnology": text} as details. Setting a state
// equal to the current one announces nothing.
//
// Owned by its Device; the announcements hold it weakly and are dropped once it is gone. Every
// call is thread-safe.
//
//   auto id = device->network().addObserver([](const NetworkState& state) { ... });
//   device->network().setState(NetworkState::cellular(CTRadioAccessTechnologyEdge));
//   RunLoop::main().runUntil([&] { return seen; });

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device/NetworkState.h"

namespace platform {

inline constexpr char DeviceNetworkStateDidChangeNotification[] = "DeviceNetworkStateDidChangeNotification";

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
public:
    using ObserverId = std::uint64_t;
    using Observer = std::function<void(const NetworkState&)>;

    static std::shared_ptr<NetworkMonitor> create();

    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    NetworkState state() const;
    void setState(NetworkState state);

    ObserverId addObserver(Observer observer);
    void removeObserver(ObserverId id);

private:
    NetworkMonitor() = default;
    void announce(const NetworkState& state);

    struct Registration {
        ObserverId id = 0;
        std::shared_ptr<Observer> observer;
    };
    mutable std::mutex mutex_;
    NetworkState state_;
    std::vector<Registration> observers_;
    ObserverId nextId_ = 1;
};

} // namespace platform
