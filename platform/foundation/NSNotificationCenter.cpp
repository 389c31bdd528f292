#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/ApplicationContext.h"

namespace platform {

struct NSNotificationCenter::Registration {
    std::weak_ptr<void> observer;
    const void* observerAddress = nullptr;
    Handler handler;
    std::optional<std::string> name;
    std::weak_ptr<void> object;
    const void* objectAddress = nullptr;
    std::atomic<bool> removed = false;

    bool matches(const NSNotification& notification) const
    {
        if (name && *name != notification.name)
            return false;
        if (objectAddress) {
            const std::shared_ptr<void> sender = object.lock();
            if (!sender || sender.get() != notification.object.get())
                return false;
        }
        return true;
    }
};

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    return ApplicationContext::current()->notificationCenter();
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::create()
{
    return std::shared_ptr<NSNotificationCenter>(new NSNotificationCenter());
}

void NSNotificationCenter::addObserver(const std::weak_ptr<void>& observer, Handler selector,
    std::optional<std::string> name, const std::weak_ptr<void>& object)
{
    const std::shared_ptr<void> strongObserver = observer.lock();
    if (!strongObserver || !selector)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->observerAddress = strongObserver.get();
    registration->handler = std::move(selector);
    registration->name = std::move(name);
    if (const std::shared_ptr<void> sender = object.lock()) {
        registration->object = object;
        registration->objectAddress = sender.get();
    }
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::removeObserver(const void* observer) { removeObserver(observer, std::nullopt, nullptr); }

void NSNotificationCenter::removeObserver(const void* observer, const std::optional<std::string>& name,
    const void* object)
{
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& registration) {
        const bool matching = registration->observerAddress == observer && (!name || registration->name == name)
            && (!object || registration->objectAddress == object);
        if (matching)
            registration->removed = true;
        return matching;
    });
}

void NSNotificationCenter::removeAllObservers()
{
    std::vector<std::shared_ptr<Registration>> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(registrations_);
        for (const auto& registration : removed)
            registration->removed = true;
    }
    // The handlers and what they captured are released here, outside the lock.
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(registrations_,
            [](const std::shared_ptr<Registration>& registration) { return registration->observer.expired(); });
        for (const auto& registration : registrations_) {
            if (registration->matches(notification))
                matching.push_back(registration);
        }
    }
    for (const auto& registration : matching) {
        if (registration->removed)
            continue;
        // Held for the call, so the handler may use its observer even if the last other owner
        // lets go meanwhile.
        const std::shared_ptr<void> observer = registration->observer.lock();
        if (!observer)
            continue;
        registration->handler(notification);
    }
}

void NSNotificationCenter::postNotificationName(std::string name, std::shared_ptr<void> object, nlohmann::json userInfo)
{
    postNotification(NSNotification { std::move(name), std::move(object), std::move(userInfo) });
}

std::size_t NSNotificationCenter::observerCountForTesting() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(registrations_.begin(), registrations_.end(),
        [](const std::shared_ptr<Registration>& registration) { return !registration->observer.expired(); }));
}

} // namespace platform
