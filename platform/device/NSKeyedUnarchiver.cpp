#include "platform/device/NSKeyedUnarchiver.h"

#include <exception>
#include <limits>
#include <mutex>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/detail/KeyedArchive.h"

namespace platform {

using detail::archiveNullMarker;
using detail::archiveUidIndex;

namespace {

// Seconds between 1970-01-01 and the reference date 2001-01-01 that NSDate archives count from.
constexpr double archiveReferenceDateOffset = 978307200.0;
// Shared references let a small archive name the same container many times over; past this many
// decoded values an archive counts as a flood rather than data.
constexpr std::size_t archiveDecodedValueBudget = 100'000;

struct ArchiveCoderRegistry {
    std::mutex mutex;
    std::map<std::string, NSKeyedUnarchiver::Decoder> decoders;
};

ArchiveCoderRegistry& archiveCoderRegistry()
{
    // A table of code shared by every application of the program, filled as classes register.
    static ArchiveCoderRegistry table;
    return table;
}

bool isArchiveClassOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

} // namespace

struct NSKeyedUnarchiver::Decoded {
    enum class Kind { Nil, Plain, Object, Objects };
    Kind kind = Kind::Nil;
    nlohmann::json plain;
    std::shared_ptr<NSCoding> object;
    std::vector<std::shared_ptr<NSCoding>> objects;
};

void NSKeyedUnarchiver::registerClass(const std::string& className, Decoder decoder)
{
    auto& table = archiveCoderRegistry();
    std::lock_guard lock(table.mutex);
    table.decoders[className] = std::move(decoder);
}

bool NSKeyedUnarchiver::isClassRegistered(const std::string& className)
{
    auto& table = archiveCoderRegistry();
    std::lock_guard lock(table.mutex);
    return table.decoders.count(className) != 0;
}

NSKeyedUnarchiver::NSKeyedUnarchiver(const nlohmann::json& objects, const std::set<std::string>& allowed,
    Substitution substitution)
    : objects_(objects)
    , allowed_(allowed)
    , substitution_(std::move(substitution))
    , inProgress_(objects.size(), false)
    , budget_(archiveDecodedValueBudget)
{
}

std::optional<nlohmann::json> NSKeyedUnarchiver::openArchive(const std::string& data, std::size_t maxBytes)
{
    if (data.size() > maxBytes)
        return std::nullopt;
    auto list = NSPropertyListSerialization::propertyListWithData(data);
    if (!list.hasValue())
        return std::nullopt;
    auto& archive = list.value();
    if (!archive.is_object())
        return std::nullopt;
    auto archiver = archive.find("$archiver");
    if (archiver == archive.end() || !archiver->is_string()
        || archiver->get<std::string>() != detail::keyedArchiverName)
        return std::nullopt;
    auto objects = archive.find("$objects");
    auto top = archive.find("$top");
    if (objects == archive.end() || !objects->is_array() || top == archive.end() || !top->is_object())
        return std::nullopt;
    return std::move(archive);
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchivedObject(const std::string& data,
    const std::set<std::string>& allowed, std::size_t maxBytes, const std::string& key,
    const Substitution& substitution)
{
    // Decoders and the JSON library may throw on what they were not written for; an archive
    // that makes them throw is refused like any other unreadable archive.
    try {
        auto archive = openArchive(data, maxBytes);
        if (!archive)
            return nullptr;
        const auto& top = (*archive)["$top"];
        auto reference = top.find(key);
        if (reference == top.end())
            return nullptr;
        NSKeyedUnarchiver unarchiver((*archive)["$objects"], allowed, substitution);
        Decoded decoded;
        if (!unarchiver.resolve(*reference, decoded) || unarchiver.failed_ || decoded.kind != Decoded::Kind::Object)
            return nullptr;
        return decoded.object;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<nlohmann::json> NSKeyedUnarchiver::unarchivedPropertyList(const std::string& data, std::size_t maxBytes,
    const std::string& key)
{
    try {
        auto archive = openArchive(data, maxBytes);
        if (!archive)
            return std::nullopt;
        const auto& top = (*archive)["$top"];
        auto reference = top.find(key);
        if (reference == top.end())
            return std::nullopt;
        const std::set<std::string> noClasses;
        NSKeyedUnarchiver unarchiver((*archive)["$objects"], noClasses, {});
        Decoded decoded;
        if (!unarchiver.resolve(*reference, decoded) || unarchiver.failed_ || decoded.kind != Decoded::Kind::Plain)
            return std::nullopt;
        return std::move(decoded.plain);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const nlohmann::json* NSKeyedUnarchiver::classOf(const nlohmann::json& entry) const
{
    auto classRef = entry.find("$class");
    if (classRef == entry.end())
        return nullptr;
    auto index = archiveUidIndex(*classRef);
    if (!index || *index >= objects_.size())
        return nullptr;
    const auto& classEntry = objects_[*index];
    if (!classEntry.is_object())
        return nullptr;
    auto name = classEntry.find("$classname");
    if (name == classEntry.end() || !name->is_string())
        return nullptr;
    return &classEntry;
}

std::optional<std::vector<std::string>> NSKeyedUnarchiver::ancestryOf(const nlohmann::json& classEntry)
{
    const auto& name = classEntry["$classname"].get_ref<const std::string&>();
    std::vector<std::string> classes { name };
    auto ancestry = classEntry.find("$classes");
    if (ancestry != classEntry.end() && ancestry->is_array()) {
        for (const auto& ancestor : *ancestry) {
            if (!ancestor.is_string())
                return std::nullopt;
            if (ancestor.get_ref<const std::string&>() != name)
                classes.push_back(ancestor.get<std::string>());
        }
    }
    return classes;
}

bool NSKeyedUnarchiver::resolve(const nlohmann::json& reference, Decoded& out)
{
    if (failed_)
        return false;
    if (auto index = archiveUidIndex(reference))
        return resolveEntry(*index, out);
    // Numbers and booleans an object's coder wrote in place.
    if (reference.is_number() || reference.is_boolean()) {
        out.kind = Decoded::Kind::Plain;
        out.plain = reference;
        return true;
    }
    failed_ = true;
    return false;
}

bool NSKeyedUnarchiver::resolvePlain(const nlohmann::json& reference, nlohmann::json& out)
{
    Decoded decoded;
    if (!resolve(reference, decoded))
        return false;
    if (decoded.kind == Decoded::Kind::Nil) {
        out = nullptr;
        return true;
    }
    if (decoded.kind != Decoded::Kind::Plain) {
        failed_ = true;
        return false;
    }
    out = std::move(decoded.plain);
    return true;
}

bool NSKeyedUnarchiver::resolveEntry(std::size_t index, Decoded& out)
{
    auto fail = [this] {
        failed_ = true;
        return false;
    };
    if (index >= objects_.size() || budget_ == 0)
        return fail();
    --budget_;
    const auto& entry = objects_[index];
    if (entry.is_string() && entry.get_ref<const std::string&>() == archiveNullMarker) {
        out.kind = Decoded::Kind::Nil;
        return true;
    }
    if (!entry.is_object()) {
        if (entry.is_array() || entry.is_null())
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = entry;
        return true;
    }
    if (archiveUidIndex(entry))
        return fail();
    const auto* classEntry = classOf(entry);
    if (!classEntry)
        return fail();
    if (inProgress_[index])
        return fail(); // an object that contains itself
    if (auto cached = decodedObjects_.find(index); cached != decodedObjects_.end()) {
        out.kind = Decoded::Kind::Object;
        out.object = cached->second;
        return true;
    }
    if (depth_ >= NSKeyedUnarchiverMaximumDepth)
        return fail();

    struct Level {
        NSKeyedUnarchiver& self;
        std::size_t index;
        Level(NSKeyedUnarchiver& owner, std::size_t entryIndex)
            : self(owner)
            , index(entryIndex)
        {
            ++self.depth_;
            self.inProgress_[index] = true;
        }
        ~Level()
        {
            --self.depth_;
            self.inProgress_[index] = false;
        }
    } level(*this, index);

    const std::string& className = (*classEntry)["$classname"].get_ref<const std::string&>();
    if (isArchiveClassOneOf(className, { "NSDictionary", "NSMutableDictionary" })) {
        auto keys = entry.find("NS.keys");
        auto values = entry.find("NS.objects");
        if (keys == entry.end() || values == entry.end() || !keys->is_array() || !values->is_array()
            || keys->size() != values->size())
            return fail();
        auto dictionary = nlohmann::json::object();
        for (std::size_t i = 0; i < keys->size(); ++i) {
            nlohmann::json key;
            if (!resolvePlain((*keys)[i], key))
                return false;
            if (!key.is_string())
                return fail();
            nlohmann::json value;
            if (!resolvePlain((*values)[i], value))
                return false;
            dictionary[key.get<std::string>()] = std::move(value);
        }
        out.kind = Decoded::Kind::Plain;
        out.plain = std::move(dictionary);
        return true;
    }
    if (isArchiveClassOneOf(className,
            { "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet" })) {
        auto items = entry.find("NS.objects");
        if (items == entry.end() || !items->is_array())
            return fail();
        // One array holds either plain values or objects of archivable classes; NSNull may
        // stand among either.
        auto plain = nlohmann::json::array();
        std::vector<std::shared_ptr<NSCoding>> objects;
        bool sawPlain = false;
        bool sawObject = false;
        for (const auto& item : *items) {
            Decoded decoded;
            if (!resolve(item, decoded))
                return false;
            switch (decoded.kind) {
            case Decoded::Kind::Nil:
                return fail(); // a container never holds nil
            case Decoded::Kind::Plain:
                if (!decoded.plain.is_null())
                    sawPlain = true;
                objects.push_back(nullptr);
                plain.push_back(std::move(decoded.plain));
                break;
            case Decoded::Kind::Object:
                sawObject = true;
                objects.push_back(std::move(decoded.object));
                plain.push_back(nullptr);
                break;
            case Decoded::Kind::Objects:
                return fail();
            }
            if (sawPlain && sawObject)
                return fail();
        }
        if (sawObject) {
            out.kind = Decoded::Kind::Objects;
            out.objects = std::move(objects);
        } else {
            out.kind = Decoded::Kind::Plain;
            out.plain = std::move(plain);
        }
        return true;
    }
    if (isArchiveClassOneOf(className, { "NSString", "NSMutableString" })) {
        auto text = entry.find("NS.string");
        if (text == entry.end() || !text->is_string())
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = *text;
        return true;
    }
    if (isArchiveClassOneOf(className, { "NSData", "NSMutableData" })) {
        auto bytes = entry.find("NS.data");
        if (bytes == entry.end() || !bytes->is_binary())
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = *bytes;
        return true;
    }
    if (className == "NSNull") {
        out.kind = Decoded::Kind::Plain;
        out.plain = nullptr;
        return true;
    }
    if (className == "NSDate") {
        auto time = entry.find("NS.time");
        if (time == entry.end() || !time->is_number())
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = time->get<double>() + archiveReferenceDateOffset;
        return true;
    }
    if (className == "NSURL") {
        // A URL reads as its text; one relative to a base reads as the base's text joined to it.
        nlohmann::json base;
        nlohmann::json relative;
        auto baseRef = entry.find("NS.base");
        auto relativeRef = entry.find("NS.relative");
        if (relativeRef == entry.end() || !resolvePlain(*relativeRef, relative) || !relative.is_string())
            return fail();
        if (baseRef != entry.end() && !resolvePlain(*baseRef, base))
            return false;
        out.kind = Decoded::Kind::Plain;
        out.plain
            = base.is_string() ? base.get<std::string>() + relative.get<std::string>() : relative.get<std::string>();
        return true;
    }

    auto findDecoder = [](const std::string& name) -> Decoder {
        auto& table = archiveCoderRegistry();
        std::lock_guard lock(table.mutex);
        auto found = table.decoders.find(name);
        return found == table.decoders.end() ? Decoder() : found->second;
    };
    std::string decodedName = className;
    Decoder decoder = findDecoder(decodedName);
    if (!decoder && substitution_) {
        // Asked outside the table's lock: the substitution may look the table up itself.
        auto classes = ancestryOf(*classEntry);
        if (!classes)
            return fail();
        if (auto substitute = substitution_(className, *classes)) {
            decodedName = *substitute;
            decoder = findDecoder(decodedName);
        }
    }
    if (!decoder)
        return fail();
    if (!allowed_.count(decodedName))
        return fail();

    decoding_.push_back(&entry);
    auto object = decoder(*this);
    decoding_.pop_back();
    if (!object || failed_)
        return fail();
    decodedObjects_.emplace(index, object);
    out.kind = Decoded::Kind::Object;
    out.object = std::move(object);
    return true;
}

const nlohmann::json* NSKeyedUnarchiver::valueForKey(const std::string& key) const
{
    if (decoding_.empty() || key == "$class")
        return nullptr;
    const auto& entry = *decoding_.back();
    auto found = entry.find(key);
    return found == entry.end() ? nullptr : &*found;
}

bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const { return valueForKey(key) != nullptr; }

bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer())
        return value->get<std::int64_t>() != 0;
    failed_ = true;
    return false;
}

std::int64_t NSKeyedUnarchiver::decodeInt64ForKey(const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return 0;
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    if (value->is_number_unsigned()
        && value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    failed_ = true;
    return 0;
}

std::int32_t NSKeyedUnarchiver::decodeInt32ForKey(const std::string& key)
{
    auto wide = decodeInt64ForKey(key);
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
        failed_ = true;
        return 0;
    }
    return static_cast<std::int32_t>(wide);
}

double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return 0;
    if (value->is_number())
        return value->get<double>();
    failed_ = true;
    return 0;
}

std::optional<nlohmann::json> NSKeyedUnarchiver::decodeObjectForKey(const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return std::nullopt;
    nlohmann::json plain;
    if (!resolvePlain(*value, plain) || plain.is_null())
        return std::nullopt;
    return plain;
}

namespace {
template <class Check>
std::optional<nlohmann::json> archivedValueOfKind(std::optional<nlohmann::json> value, bool& failed, Check check)
{
    if (!value)
        return std::nullopt;
    if (!check(*value)) {
        failed = true;
        return std::nullopt;
    }
    return value;
}
} // namespace

std::optional<std::string> NSKeyedUnarchiver::decodeStringForKey(const std::string& key)
{
    auto value = archivedValueOfKind(decodeObjectForKey(key), failed_, [](const auto& v) { return v.is_string(); });
    if (!value)
        return std::nullopt;
    return value->template get<std::string>();
}

std::optional<std::string> NSKeyedUnarchiver::decodeDataForKey(const std::string& key)
{
    auto value = archivedValueOfKind(decodeObjectForKey(key), failed_, [](const auto& v) { return v.is_binary(); });
    if (!value)
        return std::nullopt;
    const auto& bytes = value->get_binary();
    return std::string(bytes.begin(), bytes.end());
}

std::optional<nlohmann::json> NSKeyedUnarchiver::decodeDictionaryForKey(const std::string& key)
{
    return archivedValueOfKind(decodeObjectForKey(key), failed_, [](const auto& v) { return v.is_object(); });
}

std::optional<nlohmann::json> NSKeyedUnarchiver::decodeArrayForKey(const std::string& key)
{
    return archivedValueOfKind(decodeObjectForKey(key), failed_, [](const auto& v) { return v.is_array(); });
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::decodeCodingObjectForKey(const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return nullptr;
    Decoded decoded;
    if (!resolve(*value, decoded))
        return nullptr;
    if (decoded.kind == Decoded::Kind::Nil)
        return nullptr;
    if (decoded.kind != Decoded::Kind::Object) {
        failed_ = true;
        return nullptr;
    }
    return decoded.object;
}

std::optional<std::vector<std::shared_ptr<NSCoding>>> NSKeyedUnarchiver::decodeCodingObjectsForKey(
    const std::string& key)
{
    const auto* value = valueForKey(key);
    if (!value || failed_)
        return std::nullopt;
    Decoded decoded;
    if (!resolve(*value, decoded) || decoded.kind == Decoded::Kind::Nil)
        return std::nullopt;
    if (decoded.kind == Decoded::Kind::Objects)
        return std::move(decoded.objects);
    // An array of nothing but NSNull (or nothing at all) is an array of no objects.
    if (decoded.kind == Decoded::Kind::Plain && decoded.plain.is_array()) {
        std::vector<std::shared_ptr<NSCoding>> empty;
        for (const auto& item : decoded.plain) {
            if (!item.is_null()) {
                failed_ = true;
                return std::nullopt;
            }
            empty.push_back(nullptr);
        }
        return empty;
    }
    failed_ = true;
    return std::nullopt;
}

} // namespace platform
