#pragma once

// One object per application context, for the platform's shared instances that belong to an
// application rather than to the process (the cookie storage, the URL cache): `forCurrent` answers
// the object of the current application (see ApplicationContext), making it on first use. An
// entry lives as long as its context; entries of contexts that have gone are dropped on the next
// look-up. Thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/ApplicationContext.h"

namespace platform::detail {

template <class T>
class PerApplication {
public:
    template <class Make>
    std::shared_ptr<T> forCurrent(Make make)
    {
        const std::shared_ptr<ApplicationContext> context = ApplicationContext::current();
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& entry) { return entry.context.expired(); });
        for (const Entry& entry : entries_) {
            if (entry.context.lock() == context)
                return entry.object;
        }
        std::shared_ptr<T> made = make();
        entries_.push_back({ context, made });
        return made;
    }

private:
    struct Entry {
        std::weak_ptr<ApplicationContext> context;
        std::shared_ptr<T> object;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace platform::detail
