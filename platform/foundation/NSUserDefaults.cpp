#include "platform/foundation/NSUserDefaults.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringNumbers.h"

namespace platform {

namespace {

bool isPropertyListValue(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::string:
        return true;
    case nlohmann::json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        for (const auto& element : value) {
            if (!isPropertyListValue(element))
                return false;
        }
        return true;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        return false;
    }
    return false;
}

} // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    return ApplicationContext::current()->userDefaults();
}

NSUserDefaults::NSUserDefaults(std::filesystem::path file)
    : file_(std::move(file))
{
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::create(std::filesystem::path file)
{
    std::shared_ptr<NSUserDefaults> defaults(new NSUserDefaults(std::move(file)));
    std::error_code error;
    if (!std::filesystem::exists(defaults->file_, error))
        return defaults;
    Result<std::string> bytes = NSData::dataWithContentsOfFileOptions(defaults->file_);
    if (!bytes.hasValue()) {
        NSLog("NSUserDefaults: cannot read %@: %@", defaults->file_.string(), bytes.error().localizedDescription());
        return defaults;
    }
    Result<nlohmann::json> decoded = NSJSONSerialization::JSONObjectWithData(bytes.value());
    if (!decoded.hasValue() || !decoded.value().is_object()) {
        NSLog("NSUserDefaults: %@ does not hold a dictionary; starting empty", defaults->file_.string());
        return defaults;
    }
    defaults->values_ = std::move(decoded).value();
    return defaults;
}

NSUserDefaults::~NSUserDefaults()
{
    std::lock_guard lock(mutex_);
    if (dirty_)
        writeLocked();
}

std::optional<nlohmann::json> NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    if (const auto found = values_.find(key); found != values_.end())
        return *found;
    if (const auto found = registered_.find(key); found != registered_.end())
        return *found;
    // The global domain below the application's: the device's preferred languages.
    if (key == "AppleLanguages")
        return nlohmann::json(DeviceFacts::current().preferredLanguages);
    return std::nullopt;
}

void NSUserDefaults::setObject(const std::optional<nlohmann::json>& value, const std::string& forKey)
{
    if (!value) {
        removeObjectForKey(forKey);
        return;
    }
    if (!isPropertyListValue(*value)) {
        NSLog("NSUserDefaults: attempt to set a non-property-list object %@ for key %@", describe(*value), forKey);
        return;
    }
    std::lock_guard lock(mutex_);
    values_[forKey] = *value;
    changed();
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    if (values_.erase(key) != 0)
        changed();
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const
{
    const std::optional<nlohmann::json> value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (NSNumber::isNumber(*value))
        return describe(*value);
    return std::nullopt;
}

bool NSUserDefaults::boolForKey(const std::string& key) const
{
    const std::optional<nlohmann::json> value = objectForKey(key);
    if (!value)
        return false;
    if (value->is_string())
        return NSString::boolValue(value->get_ref<const std::string&>());
    return NSNumber::boolValue(*value);
}

long NSUserDefaults::integerForKey(const std::string& key) const
{
    const std::optional<nlohmann::json> value = objectForKey(key);
    if (!value)
        return 0;
    if (value->is_string())
        return NSString::integerValue(value->get_ref<const std::string&>());
    return NSNumber::integerValue(*value);
}

double NSUserDefaults::doubleForKey(const std::string& key) const
{
    const std::optional<nlohmann::json> value = objectForKey(key);
    if (!value)
        return 0;
    if (value->is_string())
        return NSString::doubleValue(value->get_ref<const std::string&>());
    return NSNumber::doubleValue(*value);
}

std::optional<nlohmann::json> NSUserDefaults::dictionaryForKey(const std::string& key) const
{
    std::optional<nlohmann::json> value = objectForKey(key);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

std::optional<nlohmann::json> NSUserDefaults::arrayForKey(const std::string& key) const
{
    std::optional<nlohmann::json> value = objectForKey(key);
    if (!value || !value->is_array())
        return std::nullopt;
    return value;
}

void NSUserDefaults::setBool(bool value, const std::string& forKey) { setObject(nlohmann::json(value), forKey); }
void NSUserDefaults::setInteger(long value, const std::string& forKey) { setObject(nlohmann::json(value), forKey); }
void NSUserDefaults::setDouble(double value, const std::string& forKey) { setObject(nlohmann::json(value), forKey); }

void NSUserDefaults::registerDefaults(const nlohmann::json& registrationDictionary)
{
    if (!registrationDictionary.is_object())
        return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : registrationDictionary.items()) {
        if (isPropertyListValue(value))
            registered_[key] = value;
    }
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(mutex_);
    nlohmann::json merged = registered_;
    for (const auto& [key, value] : values_.items())
        merged[key] = value;
    return merged;
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    if (!dirty_)
        return true;
    return writeLocked();
}

void NSUserDefaults::changed()
{
    dirty_ = true;
    if (saveScheduled_)
        return;
    saveScheduled_ = true;
    // The save holds the defaults weakly: defaults that are gone were written by their destructor.
    RunLoop::main().post([weak = weak_from_this()] {
        const std::shared_ptr<NSUserDefaults> self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->mutex_);
            self->saveScheduled_ = false;
        }
        self->synchronize();
    });
}

bool NSUserDefaults::writeLocked()
{
    Result<std::string> text = NSJSONSerialization::dataWithJSONObject(values_,
        NSJSONWritingPrettyPrinted | NSJSONWritingWithoutEscapingSlashes);
    if (!text.hasValue()) {
        NSLog("NSUserDefaults: cannot encode the defaults: %@", text.error().localizedDescription());
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    Result<void> written = NSData::writeToFileOptions(text.value(), file_, NSDataWritingAtomic);
    if (!written.hasValue()) {
        NSLog("NSUserDefaults: cannot write %@: %@", file_.string(), written.error().localizedDescription());
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace platform
