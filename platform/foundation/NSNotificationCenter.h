#pragma once

// The platform's notification centre: observers register a handler for a name (and optionally a
// sender), and a post calls every matching handler synchronously, on the poster's thread, in the
// order they registered.
//
// Observers are held weakly. While a handler runs the centre holds its observer strongly, so a
// handler may use the observer it was registered for (a raw `this` captured by a handler that the
// observer registered is safe for that reason). An observer whose last owner has gone is skipped
// and its registrations are dropped; removal is still the observer's job, as on the platform.
// Registrations may be added and removed from inside a handler: one removed during a post is not
// called afterwards, one added during a post first hears the next one. An exception a handler
// raises passes to the poster, as on the platform; handlers that run application code are
// expected not to raise.
//
// `defaultCenter` is the current application's (see ApplicationContext).
//
//   center->addObserver(self, [this](const NSNotification&) { onDidApplicationBecomeActive(); },
//       UIApplicationDidBecomeActiveNotification);
//   ...
//   center->removeObserver(this);   // in the destructor

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSNotification.h"

namespace platform {

class NSNotificationCenter {
public:
    using Handler = std::function<void(const NSNotification&)>;

    static std::shared_ptr<NSNotificationCenter> defaultCenter();
    static std::shared_ptr<NSNotificationCenter> create();

    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // `name` absent: every notification; `object` empty: from any sender (a sender is matched by
    // identity, so a registration for a sender that has gone matches nothing).
    void addObserver(const std::weak_ptr<void>& observer, Handler selector, std::optional<std::string> name,
        const std::weak_ptr<void>& object = {});
    // Registrations are matched by the observer's address as it was registered, so removal works
    // from the observer's destructor.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::optional<std::string>& name, const void* object = nullptr);
    // Every registration, as when the process that made them ends.
    void removeAllObservers();

    void postNotification(const NSNotification& notification);
    void postNotificationName(std::string name, std::shared_ptr<void> object = nullptr,
        nlohmann::json userInfo = nullptr);

    // Registrations whose observer is still alive; for tests.
    std::size_t observerCountForTesting() const;

private:
    NSNotificationCenter() = default;

    struct Registration;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

} // namespace platform
