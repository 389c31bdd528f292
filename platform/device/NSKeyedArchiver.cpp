#include "platform/device/NSKeyedArchiver.h"

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/detail/KeyedArchive.h"

namespace platform {

using detail::archiveNullMarker;
using detail::archiveUidKey;

NSKeyedArchiver::NSKeyedArchiver() { objects_.push_back(archiveNullMarker); }

Result<std::string> NSKeyedArchiver::archivedDataWithRootObject(const std::shared_ptr<const NSCoding>& root)
{
    NSKeyedArchiver archiver;
    archiver.encodeObject(root, NSKeyedArchiveRootObjectKey);
    return archiver.finishEncoding();
}

Result<std::string> NSKeyedArchiver::archivedDataWithRootObject(const nlohmann::json& root)
{
    NSKeyedArchiver archiver;
    archiver.encodeObject(root, NSKeyedArchiveRootObjectKey);
    return archiver.finishEncoding();
}

void NSKeyedArchiver::setClassNameForClass(std::string archivedName, const std::string& className)
{
    classNames_[className] = std::move(archivedName);
}

nlohmann::json NSKeyedArchiver::uid(std::size_t index) const { return { { archiveUidKey, index } }; }

nlohmann::json& NSKeyedArchiver::currentObject()
{
    // Entries are looked up by index each time: appending children moves the array's storage.
    return encoding_.empty() ? topFields_ : objects_[encoding_.back()];
}

void NSKeyedArchiver::encodeObject(const std::shared_ptr<const NSCoding>& object, const std::string& key)
{
    if (finished_)
        return;
    auto index = appendObject(object);
    currentObject()[key] = uid(index);
}

void NSKeyedArchiver::encodeObject(const nlohmann::json& value, const std::string& key)
{
    if (finished_)
        return;
    auto index = appendPlain(value, false);
    currentObject()[key] = uid(index);
}

void NSKeyedArchiver::encodeObjects(const std::vector<std::shared_ptr<const NSCoding>>& objects, const std::string& key)
{
    if (finished_)
        return;
    auto index = objects_.size();
    objects_.push_back(nlohmann::json::object());
    auto references = nlohmann::json::array();
    for (const auto& object : objects)
        references.push_back(uid(object ? appendObject(object) : appendContainer("NSNull", nlohmann::json::object())));
    objects_[index]
        = { { "NS.objects", std::move(references) }, { "$class", uid(appendClass({ "NSArray", "NSObject" })) } };
    currentObject()[key] = uid(index);
}

void NSKeyedArchiver::encodeBool(bool value, const std::string& key)
{
    if (!finished_)
        currentObject()[key] = value;
}

void NSKeyedArchiver::encodeInt32(std::int32_t value, const std::string& key)
{
    if (!finished_)
        currentObject()[key] = value;
}

void NSKeyedArchiver::encodeInt64(std::int64_t value, const std::string& key)
{
    if (!finished_)
        currentObject()[key] = value;
}

void NSKeyedArchiver::encodeDouble(double value, const std::string& key)
{
    if (!finished_)
        currentObject()[key] = value;
}

std::size_t NSKeyedArchiver::appendClass(const std::vector<std::string>& classes)
{
    std::string signature;
    for (const auto& name : classes)
        signature += name + '\n';
    auto found = classes_.find(signature);
    if (found != classes_.end())
        return found->second;
    auto index = objects_.size();
    objects_.push_back({ { "$classname", classes.front() }, { "$classes", classes } });
    classes_.emplace(std::move(signature), index);
    return index;
}

std::size_t NSKeyedArchiver::appendContainer(const std::string& className, nlohmann::json fields)
{
    fields["$class"] = uid(appendClass({ className, "NSObject" }));
    auto index = objects_.size();
    objects_.push_back(std::move(fields));
    return index;
}

std::size_t NSKeyedArchiver::appendPlain(const nlohmann::json& value, bool nullIsNSNull)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        // nil under a key; inside a container the platform keeps the place with NSNull.
        return nullIsNSNull ? appendContainer("NSNull", nlohmann::json::object()) : 0;
    case nlohmann::json::value_t::array: {
        auto index = objects_.size();
        objects_.push_back(nlohmann::json::object());
        auto references = nlohmann::json::array();
        for (const auto& item : value)
            references.push_back(uid(appendPlain(item, true)));
        objects_[index]
            = { { "NS.objects", std::move(references) }, { "$class", uid(appendClass({ "NSArray", "NSObject" })) } };
        return index;
    }
    case nlohmann::json::value_t::object: {
        auto index = objects_.size();
        objects_.push_back(nlohmann::json::object());
        auto keys = nlohmann::json::array();
        auto values = nlohmann::json::array();
        for (const auto& [key, item] : value.items()) {
            keys.push_back(uid(appendPlain(key, false)));
            values.push_back(uid(appendPlain(item, true)));
        }
        objects_[index] = { { "NS.keys", std::move(keys) }, { "NS.objects", std::move(values) },
            { "$class", uid(appendClass({ "NSDictionary", "NSObject" })) } };
        return index;
    }
    default: {
        auto index = objects_.size();
        objects_.push_back(value);
        return index;
    }
    }
}

std::size_t NSKeyedArchiver::appendObject(const std::shared_ptr<const NSCoding>& object)
{
    if (!object)
        return 0;
    auto written = written_.find(object.get());
    if (written != written_.end())
        return written->second;
    auto index = objects_.size();
    objects_.push_back(nlohmann::json::object());
    // Registered before its fields, so an object reachable from itself refers back to this entry.
    written_.emplace(object.get(), index);

    encoding_.push_back(index);
    object->encodeWithCoder(*this);
    encoding_.pop_back();

    std::vector<std::string> classes { object->classNameForKeyedArchiver() };
    auto renamed = classNames_.find(classes.front());
    if (renamed != classNames_.end())
        classes.front() = renamed->second;
    for (auto& name : object->superclassNamesForKeyedArchiver())
        classes.push_back(std::move(name));
    if (classes.back() != "NSObject")
        classes.push_back("NSObject");
    auto classIndex = appendClass(classes);
    objects_[index]["$class"] = uid(classIndex);
    return index;
}

Result<std::string> NSKeyedArchiver::finishEncoding()
{
    finished_ = true;
    nlohmann::json archive = {
        { "$archiver", detail::keyedArchiverName },
        { "$version", detail::keyedArchiveVersion },
        { "$top", topFields_ },
        { "$objects", objects_ },
    };
    return NSPropertyListSerialization::dataWithPropertyList(archive, NSPropertyListBinaryFormat_v1_0);
}

} // namespace platform
