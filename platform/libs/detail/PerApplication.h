#pragma once

// One instance of a library object for each application on the simulated phone, as each
// application on a phone has the library in its own process: the shared instance a library
// hands out is the one of the application current when it is asked (ApplicationContext). An
// instance lives as long as its application's context. Thread-safe.

#include "platform/foundation/ApplicationContext.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::detail {

template <class T>
class PerApplication {
public:
    std::shared_ptr<T> get(const std::function<std::shared_ptr<T>()>& make)
    {
        const auto context = ApplicationContext::current();
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& entry) { return entry.first.expired(); });
        for (const Entry& entry : entries_) {
            if (entry.first.lock() == context)
                return entry.second;
        }
        auto instance = make();
        entries_.emplace_back(context, instance);
        return instance;
    }

private:
    using Entry = std::pair<std::weak_ptr<ApplicationContext>, std::shared_ptr<T>>;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace platform::detail
