#include "platform/foundation/DeviceFacts.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& factsMutex()
{
    static std::mutex mutex;
    return mutex;
}

DeviceFacts& storedFacts()
{
    static DeviceFacts facts;
    return facts;
}

} // namespace

DeviceFacts DeviceFacts::current()
{
    std::lock_guard lock(factsMutex());
    return storedFacts();
}

void DeviceFacts::setCurrent(DeviceFacts facts)
{
    std::lock_guard lock(factsMutex());
    storedFacts() = std::move(facts);
}

void DeviceFacts::resetForTesting() { setCurrent(DeviceFacts()); }

} // namespace platform
