#include "platform/device/NetworkMonitor.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace platform {

std::shared_ptr<NetworkMonitor> NetworkMonitor::create()
{
    return std::shared_ptr<NetworkMonitor>(new NetworkMonitor());
}

NetworkState NetworkMonitor::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void NetworkMonitor::setState(NetworkState state)
{
    {
        std::lock_guard lock(mutex_);
        if (state == state_)
            return;
        state_ = state;
    }
    // The announcement holds the monitor weakly: a device torn down before the main queue runs
    // it has nobody left to tell.
    dispatch_async(dispatch_get_main_queue(), [weakSelf = weak_from_this(), state = std::move(state)] {
        if (auto self = weakSelf.lock())
            self->announce(state);
    });
}

NetworkMonitor::ObserverId NetworkMonitor::addObserver(Observer observer)
{
    std::lock_guard lock(mutex_);
    ObserverId id = nextId_++;
    observers_.push_back({ id, std::make_shared<Observer>(std::move(observer)) });
    return id;
}

void NetworkMonitor::removeObserver(ObserverId id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const Registration& registration) { return registration.id == id; });
}

void NetworkMonitor::announce(const NetworkState& state)
{
    std::vector<ObserverId> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& registration : observers_)
            ids.push_back(registration.id);
    }
    for (ObserverId id : ids) {
        // Looked up again at its turn: an earlier observer may have removed it.
        std::shared_ptr<Observer> observer;
        {
            std::lock_guard lock(mutex_);
            for (const auto& registration : observers_)
                if (registration.id == id)
                    observer = registration.observer;
        }
        if (observer && *observer)
            (*observer)(state);
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(DeviceNetworkStateDidChangeNotification,
        shared_from_this(),
        { { "wifi", state.wifiConnected }, { "cellular", state.cellularConnected },
            { "radioAccessTechnology", state.radioAccessTechnology } });
}

} // namespace platform
