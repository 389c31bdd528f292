/*
 * The bridge object is shared per process and guards its key and background count with one mutex.
 * The static entry points fetch that object, update it and then forward to STANTO.
 */
#include "natter/stat/STANT.h"

#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOConfig.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSLog.h"

std::shared_ptr<STANT> STANT::getInstance()
{
    const auto instance = platform::Process::current()->shared<STANT>([] { return std::make_shared<STANT>(); });
    stantoDebugLog("instance obj :%@", std::string("STANT"));
    return instance;
}

std::optional<std::string> STANT::ConvertNTappkey(const std::optional<std::string>& appID)
{
    if (!appID) {
        platform::NSLog("[WARN]appkey is nil");
        return std::nullopt;
    }
    // For example, AppID "123" gives "INTOP123".
    std::string key = "INTOP" + *appID;
    stantoDebugLog("NTappkey:%@", key);
    return key;
}

void STANT::startWithAppkey(const std::optional<std::string>& appID)
{
    const auto key = ConvertNTappkey(appID);
    const auto bridge = getInstance();
    // Stored even when absent, so a failed conversion clears any earlier key; STANTO then refuses
    // the missing key itself.
    bridge->setAppkey(key);
    stantoDebugLog("STANT appkey :%@", key.value_or("(null)"));
    STANTO::startWithAppkey(key);
}

void STANT::onBackground()
{
    const auto bridge = getInstance();
    // Read before the lock is taken, because appkey() locks the same non-recursive mutex.
    const auto key = bridge->appkey();
    {
        std::lock_guard lock(bridge->mutex_);
        ++bridge->backgrounds_;
    }
    stantoDebugLog("onBackground appkey :%@", key.value_or("(null)"));
    // Sent as a real-time event with no properties.
    STANTO::trackCustomKeyValueEvent(std::string("onBackground_NT"), std::nullopt, key, true);
}

std::optional<std::string> STANT::appkey() const
{
    std::lock_guard lock(mutex_);
    return appkey_;
}

void STANT::setAppkey(std::optional<std::string> appkey)
{
    std::lock_guard lock(mutex_);
    appkey_ = std::move(appkey);
}

int STANT::backgroundCountForTesting()
{
    const auto bridge = getInstance();
    std::lock_guard lock(bridge->mutex_);
    return bridge->backgrounds_;
}
