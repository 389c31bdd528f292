/*
 * Keeps the two configurations in force and the application properties behind one recursive lock,
 * with the holder itself in a slot shared per process. The start calls initSingleton, which
 * publishes the holder and then has the store hand stored configurations to setConfig. Replies go
 * through updateOnlineConfig to updateConfig, which decodes an entry, compares versions and, for a
 * newer one, calls setConfig and then the store. setConfig parses the content text, keeps type 1
 * and pushes its settings into STANTOConfig and STANTOHelper, and keeps type 2's object as the
 * properties that getAppProperty and STANTOConfig::getCustomProperty read.
 */
#include "natter/stat/STANTODataConfigHolder.h"

#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOStore.h"
#include "natter/stat/STANTOVersion.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSJSONSerialization.h"

namespace {

// The slot's own mutex guards only the pointer; the holder's state has its separate recursive
// lock.
struct STANTOHolderSlot {
    std::mutex mutex;
    std::shared_ptr<STANTODataConfigHolder> holder;
};

std::shared_ptr<STANTOHolderSlot> stantoHolderSlot()
{
    return platform::Process::current()->shared<STANTOHolderSlot>([] { return std::make_shared<STANTOHolderSlot>(); });
}

} // namespace

std::shared_ptr<STANTODataConfigHolder> STANTODataConfigHolder::initSingleton(const std::function<void()>& block)
{
    const auto slot = stantoHolderSlot();
    std::shared_ptr<STANTODataConfigHolder> made;
    {
        std::lock_guard lock(slot->mutex);
        if (slot->holder)
            return slot->holder;
        // Uses new because the constructor is private. The holder is published before
        // initWithBlock runs, so another thread's getInstance can see it before the stored
        // configurations are applied.
        made.reset(new STANTODataConfigHolder());
        slot->holder = made;
    }
    // Applied outside the slot's lock: a stored configuration that fails to decode reports an
    // error event, which may read the holder again.
    made->initWithBlock(block);
    return made;
}

std::shared_ptr<STANTODataConfigHolder> STANTODataConfigHolder::getInstance()
{
    const auto slot = stantoHolderSlot();
    std::lock_guard lock(slot->mutex);
    return slot->holder;
}

void STANTODataConfigHolder::initWithBlock(const std::function<void()>& block)
{
    // Captures the raw pointer; the process-wide slot keeps the holder alive. The block runs only
    // after loadConfig returns.
    STANTOStore::getInstance()->loadConfig([this](const STANTODataConfig& config) { setConfig(config); });
    if (block)
        block();
}

void STANTODataConfigHolder::setConfig(const STANTODataConfig& config)
{
    std::lock_guard lock(mutex_);
    stantoDebugLog("start set config");
    // The content is parsed again from its text form, which is the form in which both the store
    // and decode keep it.
    const auto parsed
        = platform::NSJSONSerialization::JSONObjectWithData(config.content, platform::NSJSONReadingMutableLeaves);
    // On a parse error the configuration in force stays, and the failure is reported as an error
    // event with no key and no real-time flag.
    if (!parsed.hasValue()) {
        const std::string text = "Decode response config JSON error :" + parsed.error().localizedDescription();
        stantoDebugLog("%@", text);
        STANTO::trackError(text);
        return;
    }
    nlohmann::json decoded = parsed.value();
    if (!decoded.is_object()) {
        const std::string text = "Not NSDictionary for decoded response config object:"
            + std::string(decoded.is_array() ? "NSArray"
                    : decoded.is_string()    ? "NSString"
                                             : "NSNumber");
        stantoDebugLog("%@", text);
        STANTO::trackError(text);
        return;
    }
    // A type other than 1 or 2 is parsed and checked, then dropped.
    if (config.type == 1) {
        stantoDebugLog("sdk cfg start %@", config.content);
        sdkCfg_ = config;
        applyModuleConfig(decoded);
    } else if (config.type == 2) {
        appCfg_ = config;
        appProperties_ = std::move(decoded);
    }
}

void STANTODataConfigHolder::applyModuleConfig(const nlohmann::json& content)
{
    const auto settings = STANTOConfig::getInstance();
    // Numbers only. A fraction is cut off, so 2.7 sets 2, while 0.5, 0 and values from 2147483648
    // up are ignored.
    if (const auto rs = content.find("rs"); rs != content.end() && rs->is_number() && !rs->is_boolean()) {
        const double value = rs->get<double>();
        if (value >= 1 && value < 2147483648.0)
            settings->setReportStrategy(static_cast<std::int32_t>(value));
    }
    // Statistics go off when STANTOVersion::compare of the given text against kSdkVersion answers
    // zero or more.
    if (const auto hibernate = content.find("__HIBERNATE__"); hibernate != content.end() && hibernate->is_string())
        if (STANTOVersion::compare(hibernate->get<std::string>(), STANTOVersion::kSdkVersion) >= 0)
            settings->setStatEnable(false);
    if (const auto kill = content.find("__STANTO_KILL__"); kill != content.end() && kill->is_object()) {
        const auto& env = STANTOHelper::getInstance()->getEnv();
        const auto matches = [&](const char* key, const std::string& value) {
            const auto found = kill->find(key);
            // An empty environment value never matches, so an empty "md" cannot switch off a
            // device whose model is unknown.
            return !value.empty() && found != kill->end() && found->is_string() && found->get<std::string>() == value;
        };
        // Any one match is enough; the three checks are joined by or.
        if (matches("sv", env.sdk_version) || matches("md", env.modulename) || matches("av", env.app_version))
            STANTOHelper::getInstance()->setSTANTOEnableFlag(false);
    }
}

std::optional<STANTODataConfig> STANTODataConfigHolder::getConfig(std::uint32_t type) const
{
    std::lock_guard lock(mutex_);
    if (type == 1)
        return sdkCfg_;
    if (type == 2)
        return appCfg_;
    return std::nullopt;
}

void STANTODataConfigHolder::updateConfig(const nlohmann::json& dictionary, std::uint32_t Type)
{
    // The lock is recursive, so the getConfig and setConfig calls below can take it again on this
    // thread.
    std::lock_guard lock(mutex_);
    stantoDebugLog("Start update configuration from STANTO's reponse content");
    STANTODataConfig config;
    if (!config.decode(dictionary)) {
        stantoDebugLog("[ERROR]Failed to decode config for %@", dictionary);
        return;
    }
    config.type = Type;
    const auto current = getConfig(Type);
    const std::uint32_t inForce = current ? current->version : 0;
    // Only a strictly higher version replaces the one in force. With version 3 in force, a reply
    // with 3 is logged and ignored, while 4 is applied and stored. With nothing in force, version
    // 0 is never applied.
    if (inForce < config.version) {
        setConfig(config);
        STANTOStore::getInstance()->storeConfig(config);
    } else {
        stantoDebugLog("[WARN]Local has version:%d for config:%d, while remote has version:%d", inForce, Type,
            config.version);
    }
}

void STANTODataConfigHolder::updateOnlineConfig(const nlohmann::json& reply)
{
    // A reply that carries "mid" is skipped entirely, whatever its "cfg" holds.
    if (!reply.is_object() || reply.contains("mid"))
        return;
    const auto cfg = reply.find("cfg");
    if (cfg == reply.end() || !cfg->is_object())
        return;
    // Type 1 is applied before type 2, and each entry is handled on its own, so a bad "1" does not
    // stop "2".
    if (const auto one = cfg->find("1"); one != cfg->end() && one->is_object())
        updateConfig(*one, 1);
    if (const auto two = cfg->find("2"); two != cfg->end() && two->is_object())
        updateConfig(*two, 2);
}

void STANTODataConfigHolder::encode(nlohmann::json& dictionary) const
{
    // An empty object stands for a type with no configuration in force, so "cfg" always carries
    // both keys.
    nlohmann::json one = nlohmann::json::object();
    nlohmann::json two = nlohmann::json::object();
    if (const auto sdk = getConfig(1))
        sdk->encodeWithNoContent(&one);
    if (const auto app = getConfig(2))
        app->encodeWithNoContent(&two);
    dictionary["cfg"] = { { "1", std::move(one) }, { "2", std::move(two) } };
}

std::optional<nlohmann::json> STANTODataConfigHolder::getAppProperty(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    // The properties are replaced as a whole by each type 2 configuration applied, so a key
    // missing from the newest one answers nothing.
    const auto found = appProperties_.find(key);
    if (found == appProperties_.end())
        return std::nullopt;
    return *found;
}

nlohmann::json STANTODataConfigHolder::appProperties() const
{
    std::lock_guard lock(mutex_);
    return appProperties_;
}

// These three only pass through to the store's operations of the same name.
void STANTODataConfigHolder::getDB() { STANTOStore::getInstance()->getDB(); }

void STANTODataConfigHolder::deleteDB() { STANTOStore::getInstance()->deleteDB(); }

void STANTODataConfigHolder::closeDB() { STANTOStore::getInstance()->closeDB(); }
