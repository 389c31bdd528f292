#include "Common/CurrentServerTimeManager.h"

#include "Common/CFunction.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr char kCurrentServerTime[] = "currentServerTime";
constexpr char kDeliveryLastRequestTime[] = "lastRequestTime";
// The key's spelling is the one stored on devices; it stays.
constexpr char kMessageLastRequestTime[] = "messageRequestTiem";
constexpr char kNoTime[] = "0";

} // namespace

std::shared_ptr<CurrentServerTimeManager> CurrentServerTimeManager::sharedCurrentServerTimeManager()
{
    return platform::ApplicationContext::current()->shared<CurrentServerTimeManager>(
        [] { return std::shared_ptr<CurrentServerTimeManager>(new CurrentServerTimeManager()); });
}

void CurrentServerTimeManager::initCurrentPinTime()
{
    auto pin = CFunction::getUserPin();
    std::lock_guard lock(mutex_);
    userPin_ = std::move(pin);
}

std::optional<std::string> CurrentServerTimeManager::userPin() const
{
    std::lock_guard lock(mutex_);
    return userPin_;
}

std::string CurrentServerTimeManager::entry(const char* key) const
{
    const auto pin = userPin();
    if (!pin)
        return kNoTime;
    const auto record = platform::NSUserDefaults::standardUserDefaults()->dictionaryForKey(*pin);
    if (!record || !record->contains(key) || !(*record)[key].is_string())
        return kNoTime;
    return (*record)[key].get<std::string>();
}

void CurrentServerTimeManager::writeEntries(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> entries)
{
    const auto pin = userPin();
    if (!pin)
        return;
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    nlohmann::json record = defaults->dictionaryForKey(*pin).value_or(nlohmann::json::object());
    for (const auto& [key, value] : entries) {
        if (value)
            record[key] = *value;
        else
            record.erase(key);
    }
    defaults->setObject(record, *pin);
    defaults->synchronize();
}

std::string CurrentServerTimeManager::getCurrentServerTime() const { return entry(kCurrentServerTime); }

void CurrentServerTimeManager::setCurrentServerTime(const std::optional<std::string>& time)
{
    writeEntries({ { kCurrentServerTime, time } });
}

void CurrentServerTimeManager::removeCurrentServerTime() { writeEntries({ { kCurrentServerTime, std::nullopt } }); }

std::string CurrentServerTimeManager::getDeliveryLastRequestTime() const { return entry(kDeliveryLastRequestTime); }

void CurrentServerTimeManager::setDeliveryLastRequestTime(const std::optional<std::string>& time)
{
    writeEntries({ { kDeliveryLastRequestTime, time } });
}

void CurrentServerTimeManager::removeDeliveryLastRequestTime()
{
    writeEntries({ { kDeliveryLastRequestTime, std::nullopt } });
}

std::string CurrentServerTimeManager::getMessageLastRequestTime() const { return entry(kMessageLastRequestTime); }

void CurrentServerTimeManager::setMessageLastRequestTime(const std::optional<std::string>& time)
{
    writeEntries({ { kMessageLastRequestTime, time } });
}

void CurrentServerTimeManager::removeMessageLastRequestTime()
{
    writeEntries({ { kMessageLastRequestTime, std::nullopt } });
}

void CurrentServerTimeManager::removeAllTime()
{
    writeEntries({ { kCurrentServerTime, std::nullopt }, { kDeliveryLastRequestTime, std::nullopt },
        { kMessageLastRequestTime, std::nullopt } });
}

double CurrentServerTimeManager::currentStoreTime() const
{
    const std::string serverTime = getCurrentServerTime();
    if (serverTime.size() < 2)
        return platform::NSDate::date().timeIntervalSince1970();
    return platform::NSString::doubleValue(serverTime) / 1000;
}
