/*
 * `KWPluginMetadata` writes its version and each present text as keyed values, and its icons as
 * one dictionary of binary values. It reads the rest back only when the stored version is at least
 * 1. `KWDataArray` holds each object as its own archive bytes, so the list archives as an array of
 * binary entries, with null where archiving failed. Objects are unarchived only when `objectArray`
 * asks, each with the caller's allow-list.
 */
#include "src/KWApi/KWPluginMetadata.h"

#include "platform/foundation/NSStringFormat.h"
#include "src/KWApi/KWApiDetail.h"
#include "src/KWApi/KWApiMessage.h"

using KWApiDetail::binary;

std::shared_ptr<KWPluginMetadata> KWPluginMetadata::create()
{
    return std::shared_ptr<KWPluginMetadata>(new KWPluginMetadata());
}

std::string KWPluginMetadata::description() const
{
    using platform::NSString::stringWithFormat;
    // Absent texts print as "(null)". Icons list their name and byte size, never their bytes.
    std::string text = stringWithFormat("ApiVersion: %d\n", ApiVersion_);
    text += stringWithFormat("scheme: %@\n", scheme_.value_or("(null)"));
    text += stringWithFormat("displayName: %@\n", displayName_.value_or("(null)"));
    text += stringWithFormat("bundleIdentifier: %@\n", bundleIdentifier_.value_or("(null)"));
    text += stringWithFormat("version: %@\n", version_.value_or("(null)"));
    text += "iconFiles:\n{\n";
    for (const auto& [name, bytes] : iconFiles_)
        text += stringWithFormat("iconname: %@\niconsize: %d\n", name, static_cast<int>(bytes.size()));
    text += "}";
    return text;
}

void KWPluginMetadata::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInt32(ApiVersion_, "ApiVersion");
    if (scheme_)
        coder.encodeObject(nlohmann::json(*scheme_), "scheme");
    if (displayName_)
        coder.encodeObject(nlohmann::json(*displayName_), "displayName");
    if (bundleIdentifier_)
        coder.encodeObject(nlohmann::json(*bundleIdentifier_), "bundleIdentifier");
    if (version_)
        coder.encodeObject(nlohmann::json(*version_), "version");
    nlohmann::json icons = nlohmann::json::object();
    for (const auto& [name, bytes] : iconFiles_)
        icons[name] = binary(bytes);
    coder.encodeObject(icons, "iconFiles");
}

std::shared_ptr<KWPluginMetadata> KWPluginMetadata::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto record = create();
    record->ApiVersion_ = coder.decodeInt32ForKey("ApiVersion");
    // A stored version below 1 gives a record holding only that version; every text and icon stays
    // empty.
    if (record->ApiVersion_ < 1)
        return record;
    record->scheme_ = coder.decodeStringForKey("scheme");
    record->displayName_ = coder.decodeStringForKey("displayName");
    record->bundleIdentifier_ = coder.decodeStringForKey("bundleIdentifier");
    record->version_ = coder.decodeStringForKey("version");
    if (const auto icons = coder.decodeDictionaryForKey("iconFiles")) {
        for (const auto& [name, bytes] : icons->items()) {
            // A value that is not binary is skipped, so one malformed icon drops only itself.
            if (bytes.is_binary())
                record->iconFiles_[name] = std::string(bytes.get_binary().begin(), bytes.get_binary().end());
        }
    }
    return record;
}

std::optional<std::string> KWDataArray::archive(const std::shared_ptr<const platform::NSCoding>& object)
{
    // A null object or an archiving error gives an empty entry instead of failing the list.
    if (!object)
        return std::nullopt;
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(object);
    if (bytes.hasError())
        return std::nullopt;
    return std::move(bytes).value();
}

std::shared_ptr<KWDataArray> KWDataArray::arrayWithObjectArray(const Objects& objects)
{
    std::shared_ptr<KWDataArray> array(new KWDataArray());
    for (const auto& object : objects)
        array->entries_.push_back(archive(object));
    return array;
}

std::shared_ptr<KWDataArray> KWDataArray::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    std::shared_ptr<KWDataArray> array(new KWDataArray());
    const auto entries = coder.decodeArrayForKey("array");
    // A missing or unreadable `array` key gives an empty list.
    if (!entries)
        return array;
    for (const auto& entry : *entries) {
        // Non-binary entries become empty ones, so the indexes of the rest stay where they were.
        if (entry.is_binary())
            array->entries_.emplace_back(std::string(entry.get_binary().begin(), entry.get_binary().end()));
        else
            array->entries_.emplace_back(std::nullopt);
    }
    return array;
}

void KWDataArray::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : entries_)
        list.push_back(entry ? binary(*entry) : nlohmann::json());
    coder.encodeObject(list, "array");
}

std::vector<std::shared_ptr<platform::NSCoding>> KWDataArray::objectArray(const std::set<std::string>& allowed) const
{
    registerKWApiArchiveClasses();
    std::vector<std::shared_ptr<platform::NSCoding>> objects;
    objects.reserve(entries_.size());
    for (const auto& entry : entries_) {
        objects.push_back(
            entry ? platform::NSKeyedUnarchiver::unarchivedObject(*entry, allowed, kKWApiArchiveMaxBytes) : nullptr);
    }
    return objects;
}

void KWDataArray::addObject(const std::shared_ptr<const platform::NSCoding>& object)
{
    if (object)
        entries_.push_back(archive(object));
}

bool KWDataArray::replaceObjectAtIndex(long index, const std::shared_ptr<const platform::NSCoding>& object)
{
    // The index must lie in 0 to count-1. Example: with 3 entries, index 3 or -1 gives false and
    // nothing changes.
    if (!object || index < 0 || index >= count())
        return false;
    // An object that fails to archive still replaces the entry, now empty, and counts as success.
    entries_[static_cast<std::size_t>(index)] = archive(object);
    return true;
}

bool KWDataArray::removeObjectAtIndex(long index)
{
    if (index < 0 || index >= count())
        return false;
    entries_.erase(entries_.begin() + index);
    return true;
}
