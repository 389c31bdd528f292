#pragma once

// The URL session tasks under way in the program, each with the process that resumed it, and
// whether the phone's network link is up. A driver that waits for an application to settle asks
// which loads it still has running; the phone, which alone knows its device's network, says when
// the link goes down or comes back. While it is down, a task that resumes fails at once with
// NSURLErrorNotConnectedToInternet, and so does every task running at the moment it goes down,
// as on the phone in flight mode.
//
// Tasks are held weakly: a task that completes leaves the list on its own. Thread-safe.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class NSURLSessionTask;
class Process;

class RunningLoads {
public:
    static RunningLoads& shared();

    RunningLoads(const RunningLoads&) = delete;
    RunningLoads& operator=(const RunningLoads&) = delete;

    void add(const std::shared_ptr<NSURLSessionTask>& task, const std::shared_ptr<Process>& owner);
    void remove(const NSURLSessionTask& task);
    // The addresses the process's running tasks load, in the order they started.
    std::vector<std::string> addressesOf(const Process* owner) const;

    bool isOffline() const;
    // Going offline fails every running task (outside the lock, on the caller's thread).
    void setOffline(bool offline);

private:
    RunningLoads() = default;

    struct Entry {
        std::weak_ptr<NSURLSessionTask> task;
        const NSURLSessionTask* id = nullptr;
        std::weak_ptr<Process> owner;
        const Process* ownerId = nullptr;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool offline_ = false;
};

} // namespace platform
