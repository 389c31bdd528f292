#include "Common/CurrentServerTimeManager.h"

#include "platform/foundation/NSUserDefaults.h"

std::shared_ptr<CurrentServerTimeManager> CurrentServerTimeManager::sharedCurrentServerTimeManager()
{
    static std::shared_ptr<CurrentServerTimeManager> shared(new CurrentServerTimeManager());
    return shared;
}

void CurrentServerTimeManager::initCurrentPinTime()
{
    userPin_ = platform::NSUserDefaults::standardUserDefaults()->stringForKey("pin");
}
