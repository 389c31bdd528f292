/*
 * Answers the process-wide settings object, reads application properties through the online
 * configuration holder, and extends the appkey text under the texts' lock.
 */
#include "natter/stat/STANTOConfig.h"

#include "natter/stat/STANTODataConfigHolder.h"
#include "platform/dispatch/Process.h"

std::shared_ptr<STANTOConfig> STANTOConfig::getInstance()
{
    return platform::Process::current()->shared<STANTOConfig>([] { return std::make_shared<STANTOConfig>(); });
}

nlohmann::json STANTOConfig::getCustomProperty(const std::string& key, const nlohmann::json& def) const
{
    const auto holder = STANTODataConfigHolder::getInstance();
    if (!holder)
        return def;
    return holder->getAppProperty(key).value_or(def);
}

void STANTOConfig::appendAppkey(const std::string& key)
{
    std::lock_guard lock(textMutex_);
    // With no key set, "a" becomes "a"; after that, appending "b" gives "a|b".
    appkey_ = appkey_ ? *appkey_ + "|" + key : key;
}
