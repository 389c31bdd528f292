#include "sim/ScreenFeed.h"

namespace sim {

bool ScreenFeed::publish(std::string json)
{
    {
        std::lock_guard lock(mutex_);
        if (json == latest_.json)
            return false;
        latest_.json = std::move(json);
        ++latest_.version;
    }
    changed_.notify_all();
    return true;
}

ScreenFeed::Frame ScreenFeed::latest() const
{
    std::lock_guard lock(mutex_);
    return latest_;
}

std::optional<ScreenFeed::Frame> ScreenFeed::waitForNewer(std::uint64_t version,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return closed_ || latest_.version > version; });
    if (closed_ || latest_.version <= version)
        return std::nullopt;
    return latest_;
}

void ScreenFeed::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool ScreenFeed::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

void ScreenFeed::addWatcher()
{
    std::lock_guard lock(mutex_);
    ++watchers_;
}

void ScreenFeed::removeWatcher()
{
    std::lock_guard lock(mutex_);
    --watchers_;
}

int ScreenFeed::watchers() const
{
    std::lock_guard lock(mutex_);
    return watchers_;
}

} // namespace sim
