/*
 * Builds a keyed archive as libplist nodes while values are encoded, then serializes the tree
 * once. Entries go into `objects_`, and an entry's position is its UID; entry 0 is the "$null"
 * text, so a reference of 0 means nil. Encode calls write a field into the dictionary
 * `currentObject` names: "$top" from outside, or the innermost object whose `encodeWithCoder` is
 * running, tracked by the `encoding_` stack. Objects are shared by address and class descriptions
 * by their name list. The first value that cannot be written is remembered and becomes the error
 * of `finishEncoding`, which closes the archive and keeps its result for later calls.
 */
#include "platform/device/NSKeyedArchiver.h"

#include <cstdint>

#include <plist/plist.h>

#include "platform/device/detail/KeyedArchive.h"
#include "platform/device/detail/PropertyListTree.h"

namespace platform {

using detail::archiveNullMarker;

namespace {

// A UID node that refers to the `objects_` entry at that index.
plist_t archiveUid(std::size_t index) { return plist_new_uid(index); }

plist_t archiveTextNode(const std::string& text) { return plist_new_string(text.c_str()); }

} // namespace

// Released holders carry null, which is skipped here. `finishEncoding` releases every entry and
// `topFields_` before they are destroyed.
void NSKeyedArchiver::NodeFree::operator()(void* node) const
{
    if (node)
        plist_free(node);
}

NSKeyedArchiver::NSKeyedArchiver()
    : topFields_(plist_new_dict())
{
    // Entry 0 must be this marker: `appendPlain` and `appendObject` answer 0 for nil, and that UID
    // has to resolve to "$null".
    objects_.emplace_back(archiveTextNode(archiveNullMarker));
}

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

// Keyed by the name an object reports for itself. Only `appendObject` consults it, and only for
// the first name of the ancestry. A second call for the same class replaces the archived name.
void NSKeyedArchiver::setClassNameForClass(std::string archivedName, const std::string& className)
{
    classNames_[className] = std::move(archivedName);
}

NSKeyedArchiver::Node NSKeyedArchiver::currentObject()
{
    // Inside `encodeWithCoder`, the innermost entry on the stack receives the fields. With nothing
    // being written they land in "$top", which is how the root reference gets there.
    return encoding_.empty() ? topFields_.get() : objects_[encoding_.back()].get();
}

void NSKeyedArchiver::noteWriteFailure(const std::string& why)
{
    if (!writeFailure_)
        writeFailure_ = why;
}

// The value node is owned here: a rejected key frees it rather than dropping it. The noted failure
// keeps `finishEncoding` from producing bytes.
void NSKeyedArchiver::setField(const std::string& key, Node value)
{
    if (!detail::propertyListTextIsWritable(key)) {
        plist_free(value);
        noteWriteFailure("a key is not valid text");
        return;
    }
    plist_dict_set_item(currentObject(), key.c_str(), value);
}

void NSKeyedArchiver::encodeObject(const std::shared_ptr<const NSCoding>& object, const std::string& key)
{
    // After `finishEncoding` the nodes have moved into the archive, so every encode returns early.
    if (finished_)
        return;
    auto index = appendObject(object);
    setField(key, archiveUid(index));
}

void NSKeyedArchiver::encodeObject(const nlohmann::json& value, const std::string& key)
{
    if (finished_)
        return;
    auto index = appendPlain(value, false);
    setField(key, archiveUid(index));
}

void NSKeyedArchiver::encodeObjects(const std::vector<std::shared_ptr<const NSCoding>>& objects, const std::string& key)
{
    if (finished_)
        return;
    // The array entry is appended before its elements, so its UID is lower than theirs. Empty
    // pointers get an NSNull entry rather than the nil UID 0.
    auto index = appendDictionary();
    plist_t references = plist_new_array();
    for (const auto& object : objects)
        plist_array_append_item(references, archiveUid(object ? appendObject(object) : appendNSNull()));
    plist_dict_set_item(objects_[index].get(), "NS.objects", references);
    plist_dict_set_item(objects_[index].get(), "$class", archiveUid(appendClass({ "NSArray", "NSObject" })));
    setField(key, archiveUid(index));
}

void NSKeyedArchiver::encodeBool(bool value, const std::string& key)
{
    if (!finished_)
        setField(key, plist_new_bool(value ? 1 : 0));
}

void NSKeyedArchiver::encodeInt32(std::int32_t value, const std::string& key) { encodeInt64(value, key); }

// For example, -5 is stored as 18446744073709551611, the same 64 bits.
void NSKeyedArchiver::encodeInt64(std::int64_t value, const std::string& key)
{
    // Integers travel as 64-bit patterns; negative ones read back as the signed value.
    if (!finished_)
        setField(key, plist_new_uint(static_cast<std::uint64_t>(value)));
}

void NSKeyedArchiver::encodeDouble(double value, const std::string& key)
{
    if (!finished_)
        setField(key, plist_new_real(value));
}

std::size_t NSKeyedArchiver::appendDictionary()
{
    auto index = objects_.size();
    objects_.emplace_back(plist_new_dict());
    return index;
}

// Joins the names with newlines into a signature, e.g. "NSArray\nNSObject\n", and reuses the entry
// already written for it, so every NSArray in one archive shares one class entry. Invalid names
// are still written, but the noted failure means no bytes come out.
std::size_t NSKeyedArchiver::appendClass(const std::vector<std::string>& classes)
{
    std::string signature;
    for (const auto& name : classes)
        signature += name + '\n';
    auto found = classes_.find(signature);
    if (found != classes_.end())
        return found->second;
    auto index = appendDictionary();
    plist_t ancestry = plist_new_array();
    for (const auto& name : classes) {
        if (!detail::propertyListTextIsWritable(name))
            noteWriteFailure("a class name is not valid text");
        plist_array_append_item(ancestry, archiveTextNode(name));
    }
    // "$classname" is the first name, so callers pass the class itself first; every caller here
    // passes at least one name.
    plist_dict_set_item(objects_[index].get(), "$classname", archiveTextNode(classes.front()));
    plist_dict_set_item(objects_[index].get(), "$classes", ancestry);
    classes_.emplace(std::move(signature), index);
    return index;
}

std::size_t NSKeyedArchiver::appendNSNull()
{
    // Each NSNull is a fresh entry; only its class entry is shared.
    auto index = appendDictionary();
    plist_dict_set_item(objects_[index].get(), "$class", archiveUid(appendClass({ "NSNull", "NSObject" })));
    return index;
}

std::size_t NSKeyedArchiver::appendText(const std::string& text)
{
    // Texts are not shared: the same string written twice makes two entries.
    if (!detail::propertyListTextIsWritable(text))
        noteWriteFailure("a string is not valid text");
    auto index = objects_.size();
    objects_.emplace_back(archiveTextNode(text));
    return index;
}

std::size_t NSKeyedArchiver::appendPlain(const nlohmann::json& value, bool nullIsNSNull)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        // nil under a key; inside a container the platform keeps the place with NSNull.
        return nullIsNSNull ? appendNSNull() : 0;
    case nlohmann::json::value_t::array: {
        auto index = appendDictionary();
        plist_t references = plist_new_array();
        for (const auto& item : value)
            plist_array_append_item(references, archiveUid(appendPlain(item, true)));
        plist_dict_set_item(objects_[index].get(), "NS.objects", references);
        plist_dict_set_item(objects_[index].get(), "$class", archiveUid(appendClass({ "NSArray", "NSObject" })));
        return index;
    }
    case nlohmann::json::value_t::object: {
        auto index = appendDictionary();
        plist_t keys = plist_new_array();
        plist_t values = plist_new_array();
        // Keys become text entries of their own. NS.keys and NS.objects are parallel arrays in the
        // object's iteration order, which for the default nlohmann::json is sorted by key.
        for (const auto& [key, item] : value.get_ref<const nlohmann::json::object_t&>()) {
            plist_array_append_item(keys, archiveUid(appendText(key)));
            plist_array_append_item(values, archiveUid(appendPlain(item, true)));
        }
        plist_dict_set_item(objects_[index].get(), "NS.keys", keys);
        plist_dict_set_item(objects_[index].get(), "NS.objects", values);
        plist_dict_set_item(objects_[index].get(), "$class", archiveUid(appendClass({ "NSDictionary", "NSObject" })));
        return index;
    }
    case nlohmann::json::value_t::string:
        return appendText(value.get_ref<const std::string&>());
    default: {
        std::string why;
        // Numbers, booleans and binary data go through the shared property-list codec. When it has
        // no form for the value, the answer 0 makes the reference read as nil, and the noted
        // failure turns `finishEncoding` into an error.
        auto node = detail::propertyListNodeOfValue(value, why);
        if (!node) {
            noteWriteFailure(why);
            return 0;
        }
        auto index = objects_.size();
        objects_.emplace_back(node.release());
        return index;
    }
    }
}

std::size_t NSKeyedArchiver::appendObject(const std::shared_ptr<const NSCoding>& object)
{
    if (!object)
        return 0;
    // Identity is the object's address: the same shared object encoded twice gets one entry and
    // two references, while two equal but separate objects get two entries.
    auto written = written_.find(object.get());
    if (written != written_.end())
        return written->second;
    auto index = appendDictionary();
    // Registered before its fields, so an object reachable from itself refers back to this entry.
    written_.emplace(object.get(), index);

    // Pushed around `encodeWithCoder` so the object's own encode calls fill this entry. Objects it
    // encodes in turn push and pop their own entries.
    encoding_.push_back(index);
    object->encodeWithCoder(*this);
    encoding_.pop_back();

    // The class entry is appended after the fields, so its UID follows the object's contents. For
    // example, a class "Item" with no ancestors, renamed to "Entry", is written with "$classes"
    // ["Entry", "NSObject"].
    std::vector<std::string> classes { object->classNameForKeyedArchiver() };
    auto renamed = classNames_.find(classes.front());
    if (renamed != classNames_.end())
        classes.front() = renamed->second;
    for (auto& name : object->superclassNamesForKeyedArchiver())
        classes.push_back(std::move(name));
    // NSObject is added only when the ancestry does not already end with it, so it appears once,
    // at the end.
    if (classes.back() != "NSObject")
        classes.push_back("NSObject");
    plist_dict_set_item(objects_[index].get(), "$class", archiveUid(appendClass(classes)));
    return index;
}

Result<std::string> NSKeyedArchiver::finishEncoding()
{
    // A later call answers the cached bytes or error; `topFields_` and `objects_` have already
    // been handed over and could not be written again.
    if (finishedData_)
        return *finishedData_;
    finished_ = true;
    if (writeFailure_) {
        // The failure is cached as well, so every later call repeats the first reason.
        finishedData_ = detail::propertyListWriteError(*writeFailure_);
        return *finishedData_;
    }
    // The entries move into the archive's tree: nothing is encoded after this.
    OwnedNode archive(plist_new_dict());
    plist_dict_set_item(archive.get(), "$archiver", archiveTextNode(detail::keyedArchiverName));
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(detail::keyedArchiveVersion));
    plist_dict_set_item(archive.get(), "$top", topFields_.release());
    plist_t objects = plist_new_array();
    // Each entry is released into the array in index order, which keeps every UID pointing at the
    // entry it was made for.
    for (auto& entry : objects_)
        plist_array_append_item(objects, entry.release());
    objects_.clear();
    plist_dict_set_item(archive.get(), "$objects", objects);
    finishedData_ = detail::binaryDataWithPropertyListTree(archive.get());
    return *finishedData_;
}

} // namespace platform
