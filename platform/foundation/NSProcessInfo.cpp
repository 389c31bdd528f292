#include "platform/foundation/NSProcessInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "platform/foundation/NSUUID.h"

namespace platform {

NSProcessInfo& NSProcessInfo::processInfo()
{
    static NSProcessInfo info;
    return info;
}

std::string NSProcessInfo::processName() const { return program_invocation_short_name; }

int NSProcessInfo::processIdentifier() const { return static_cast<int>(::getpid()); }

std::string NSProcessInfo::globallyUniqueString() const
{
    static std::atomic<unsigned long long> counter = 0;
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%d-%016llX", processIdentifier(), ++counter);
    return NSUUID().UUIDString() + tail;
}

} // namespace platform
