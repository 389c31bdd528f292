#pragma once

// Keeps one simulator to a device directory: two phones writing one sandbox would corrupt each
// other's files. The lock is an advisory `flock` on `.lock` inside the directory, held while the
// object lives; the system lets it go when the holder exits, however it exits, so a crashed
// simulator never leaves the directory locked. The file names the holder's process id so the
// refusal can say who holds it.

#include <filesystem>
#include <memory>

#include "platform/foundation/Result.h"

namespace sim {

class DeviceDirectoryLock {
public:
    // Makes the directory when it is missing and takes its lock; fails when another simulator
    // holds it or the directory cannot be used.
    static platform::Result<std::unique_ptr<DeviceDirectoryLock>> acquire(const std::filesystem::path& directory);

    ~DeviceDirectoryLock();
    DeviceDirectoryLock(const DeviceDirectoryLock&) = delete;
    DeviceDirectoryLock& operator=(const DeviceDirectoryLock&) = delete;

    // The lock file's name inside the directory; a reset of the device keeps it.
    static constexpr char fileName[] = ".lock";

private:
    explicit DeviceDirectoryLock(int descriptor)
        : descriptor_(descriptor)
    {
    }

    int descriptor_ = -1;
};

} // namespace sim
