#include "platform/net/RunningLoads.h"

#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLSessionTask.h"

#include <algorithm>

namespace platform {

RunningLoads& RunningLoads::shared()
{
    static RunningLoads loads;
    return loads;
}

void RunningLoads::add(const std::shared_ptr<NSURLSessionTask>& task, const std::shared_ptr<Process>& owner)
{
    if (!task)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const Entry& entry) { return entry.task.expired(); });
    entries_.push_back({ task, task.get(), owner, owner.get() });
}

void RunningLoads::remove(const NSURLSessionTask& task)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.id == &task || entry.task.expired(); });
}

std::vector<std::string> RunningLoads::addressesOf(const Process* owner) const
{
    std::vector<std::shared_ptr<NSURLSessionTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_)
            // Loads started outside any process are listed under none; a process that ended
            // lists nothing, whatever reuses its address.
            if (entry.ownerId == owner && (!owner || !entry.owner.expired()))
                if (auto task = entry.task.lock())
                    tasks.push_back(std::move(task));
    }
    std::vector<std::string> addresses;
    for (const auto& task : tasks) {
        const auto& request = task->currentRequest();
        const auto url = request ? request->URL() : nullptr;
        addresses.push_back(url ? url->absoluteString() : std::string());
    }
    return addresses;
}

bool RunningLoads::isOffline() const
{
    std::lock_guard lock(mutex_);
    return offline_;
}

void RunningLoads::setOffline(bool offline)
{
    std::vector<std::shared_ptr<NSURLSessionTask>> running;
    {
        std::lock_guard lock(mutex_);
        offline_ = offline;
        if (!offline)
            return;
        for (const auto& entry : entries_)
            if (auto task = entry.task.lock())
                running.push_back(std::move(task));
    }
    // A task's completion may resume another, which takes the lock again.
    for (const auto& task : running)
        task->failNotConnected();
}

} // namespace platform
