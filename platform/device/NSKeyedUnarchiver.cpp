/*
 * Reads a keyed archive into plain JSON values and objects of registered classes. readArchive
 * parses the bytes, checks "$archiver", "$objects" and "$top", builds an index table of the
 * entries, and hands the top reference to a fresh unarchiver. resolve and resolveEntry turn each
 * reference into a Decoded result: the nil marker, a plain entry, a built-in Foundation container
 * or value converted to JSON, or an object made by a decoder from the process-wide registry, after
 * the allow-list and optional substitution. Every step shares one sticky failed_ flag, a value
 * budget, a depth count, a per-entry in-progress flag and a cache of decoded objects. The
 * decodeXForKey readers only see fields while a decoder runs, because decoding_ is filled just
 * around that call.
 */
#include "platform/device/NSKeyedUnarchiver.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string_view>

#include <plist/plist.h>

#include "platform/device/detail/KeyedArchive.h"
#include "platform/device/detail/PropertyListTree.h"

namespace platform {

using detail::archiveNullMarker;

namespace {

// Seconds between 1970-01-01 and the reference date 2001-01-01 that NSDate archives count from.
constexpr double archiveReferenceDateOffset = 978307200.0;
// Shared references let a small archive name the same container many times over; past this many
// decoded values an archive counts as a flood rather than data.
constexpr std::size_t archiveDecodedValueBudget = 100'000;

// The mutex guards the decoders map, which is keyed by archived class name.
struct ArchiveCoderRegistry {
    std::mutex mutex;
    std::map<std::string, NSKeyedUnarchiver::Decoder> decoders;
};

// A function-local static is built on its first call, and the language makes that thread-safe, so
// registering from any file's static initializers does not depend on the order files initialize
// in.
ArchiveCoderRegistry& archiveCoderRegistry()
{
    // A table of code shared by every application of the program, filled as classes register.
    static ArchiveCoderRegistry table;
    return table;
}

// Exact, case-sensitive comparison against each candidate in turn.
bool isArchiveClassOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// The index a UID node refers to; nothing for any other node.
std::optional<std::size_t> uidIndexOf(plist_t node)
{
    if (plist_get_node_type(node) != PLIST_UID)
        return std::nullopt;
    uint64_t index = 0;
    plist_get_uid_val(node, &index);
    // Callers compare this index against the entry count before using it, so a UID past "$objects"
    // is refused there.
    return static_cast<std::size_t>(index);
}

// Unlike isTextNode, a null node is accepted here and gives nothing. The text goes through the
// same conversion as plain values, and a failed conversion also gives nothing.
std::optional<std::string> textOf(plist_t node)
{
    std::string why;
    nlohmann::json value;
    if (!node || plist_get_node_type(node) != PLIST_STRING || !detail::propertyListValueOfNode(node, value, why))
        return std::nullopt;
    return std::move(value.get_ref<std::string&>());
}

// strnlen stops at the first NUL inside the reported length, so text holding a NUL compares by its
// prefix only.
bool isTextNode(plist_t node, std::string_view text)
{
    if (plist_get_node_type(node) != PLIST_STRING)
        return false;
    uint64_t length = 0;
    const char* chars = plist_get_string_ptr(node, &length);
    return chars && std::string_view(chars, ::strnlen(chars, length)) == text;
}

// Integers and reals count as numbers; booleans do not.
bool isNumberNode(plist_t node)
{
    auto type = plist_get_node_type(node);
    return type == PLIST_UINT || type == PLIST_REAL;
}

// Any nonzero flag reads as true.
bool boolOf(plist_t node)
{
    uint8_t flag = 0;
    plist_get_bool_val(node, &flag);
    return flag != 0;
}

// Integers are kept as 64-bit patterns; the codec reads them as signed values.
std::int64_t integerOf(plist_t node)
{
    uint64_t number = 0;
    plist_get_uint_val(node, &number);
    // For example, the pattern 0xFFFFFFFFFFFFFFFF reads as -1.
    return static_cast<std::int64_t>(number);
}

} // namespace

// Kind says which member holds the result: Plain uses plain, Object uses object, and Objects uses
// objects, an array of archivable objects with empty pointers where NSNull stood. Nil, the
// archive's null marker, fills none of them.
struct NSKeyedUnarchiver::Decoded {
    enum class Kind { Nil, Plain, Object, Objects };
    Kind kind = Kind::Nil;
    nlohmann::json plain;
    std::shared_ptr<NSCoding> object;
    std::vector<std::shared_ptr<NSCoding>> objects;
};

// Taking the lock lets classes register while other threads unarchive; assigning replaces an
// earlier decoder of the same name.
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

// objects and allowed are held by reference, so both must outlive the unarchiver, as readArchive's
// locals do. inProgress_ gets one flag per entry, and the budget starts at the flood limit.
NSKeyedUnarchiver::NSKeyedUnarchiver(const std::vector<Node>& objects, const std::set<std::string>& allowed,
    Substitution substitution)
    : objects_(objects)
    , allowed_(allowed)
    , substitution_(std::move(substitution))
    , inProgress_(objects.size(), false)
    , budget_(archiveDecodedValueBudget)
{
}

bool NSKeyedUnarchiver::readArchive(const std::string& data, std::size_t maxBytes, const std::string& key,
    const std::set<std::string>& allowed, const Substitution& substitution,
    const std::function<bool(NSKeyedUnarchiver&, Node)>& read)
{
    // The size is checked before anything is parsed. Exactly maxBytes bytes are still accepted.
    if (data.size() > maxBytes)
        return false;
    auto tree = detail::propertyListTreeWithData(data);
    if (!tree || plist_get_node_type(tree.get()) != PLIST_DICT)
        return false;
    auto archiver = plist_dict_get_item(tree.get(), "$archiver");
    if (!archiver || !isTextNode(archiver, detail::keyedArchiverName))
        return false;
    auto objects = plist_dict_get_item(tree.get(), "$objects");
    auto top = plist_dict_get_item(tree.get(), "$top");
    // "$objects" must be an array and "$top" a dictionary, or there is nothing to index or start
    // from.
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return false;
    auto reference = plist_dict_get_item(top, key.c_str());
    if (!reference)
        return false;
    // Entries are looked up by index through this table: libplist answers an index of a parsed
    // array by counting from its first entry.
    std::vector<Node> entries;
    entries.reserve(plist_array_get_size(objects));
    detail::forEachPropertyListArrayItem(objects, [&](plist_t item) { entries.push_back(item); });
    NSKeyedUnarchiver unarchiver(entries, allowed, substitution);
    // Both checks are needed: a decoder may call failWithError and still return an object, and
    // only failed_ records that.
    return read(unarchiver, reference) && !unarchiver.failed_;
}

// The root must resolve to a single object of a registered class. A plain root, nil, or an array
// of objects gives an empty pointer.
std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchivedObject(const std::string& data,
    const std::set<std::string>& allowed, std::size_t maxBytes, const std::string& key,
    const Substitution& substitution)
{
    // Decoders and the JSON library may throw on what they were not written for; an archive
    // that makes them throw is refused like any other unreadable archive.
    try {
        std::shared_ptr<NSCoding> object;
        auto read = [&](NSKeyedUnarchiver& unarchiver, Node reference) {
            Decoded decoded;
            if (!unarchiver.resolve(reference, decoded) || decoded.kind != Decoded::Kind::Object)
                return false;
            object = std::move(decoded.object);
            return true;
        };
        if (!readArchive(data, maxBytes, key, allowed, substitution, read))
            return nullptr;
        return object;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// With no allowed classes and no substitution, any class without a built-in reading fails. The
// root must be plain, so nil or an array of objects gives nothing.
std::optional<nlohmann::json> NSKeyedUnarchiver::unarchivedPropertyList(const std::string& data, std::size_t maxBytes,
    const std::string& key)
{
    try {
        nlohmann::json plain;
        auto read = [&](NSKeyedUnarchiver& unarchiver, Node reference) {
            Decoded decoded;
            if (!unarchiver.resolve(reference, decoded) || decoded.kind != Decoded::Kind::Plain)
                return false;
            plain = std::move(decoded.plain);
            return true;
        };
        const std::set<std::string> noClasses;
        if (!readArchive(data, maxBytes, key, noClasses, {}, read))
            return std::nullopt;
        return plain;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Follows the entry's "$class" UID to a dictionary entry. Any link that is missing or of the wrong
// type gives nullptr rather than failing, and the caller decides what that means.
NSKeyedUnarchiver::Node NSKeyedUnarchiver::classOf(Node entry) const
{
    auto classRef = plist_dict_get_item(entry, "$class");
    if (!classRef)
        return nullptr;
    auto index = uidIndexOf(classRef);
    if (!index || *index >= objects_.size())
        return nullptr;
    auto classEntry = objects_[*index];
    if (plist_get_node_type(classEntry) != PLIST_DICT)
        return nullptr;
    auto name = plist_dict_get_item(classEntry, "$classname");
    if (!name || !textOf(name))
        return nullptr;
    return classEntry;
}

// The class name comes first, then each "$classes" entry other than that name, in archived order.
// A missing or non-array "$classes" gives just the name, and any non-text ancestor refuses the
// whole ancestry. Example: "Sub" with ["Sub","Base","NSObject"] gives ["Sub","Base","NSObject"].
std::optional<std::vector<std::string>> NSKeyedUnarchiver::ancestryOf(Node classEntry)
{
    auto name = textOf(plist_dict_get_item(classEntry, "$classname"));
    if (!name)
        return std::nullopt;
    std::vector<std::string> classes { *name };
    auto ancestry = plist_dict_get_item(classEntry, "$classes");
    if (ancestry && plist_get_node_type(ancestry) == PLIST_ARRAY) {
        bool ok = true;
        detail::forEachPropertyListArrayItem(ancestry, [&](plist_t item) {
            auto ancestor = textOf(item);
            if (!ancestor)
                ok = false;
            else if (ok && *ancestor != *name)
                classes.push_back(std::move(*ancestor));
        });
        if (!ok)
            return std::nullopt;
    }
    return classes;
}

// The converter's reason is dropped; a failure only sets the sticky flag.
bool NSKeyedUnarchiver::plainValueOf(Node node, nlohmann::json& out)
{
    std::string why;
    if (detail::propertyListValueOfNode(node, out, why))
        return true;
    failed_ = true;
    return false;
}

// Once anything has failed, every later resolve returns false at once, so a failure can never be
// followed by a partial result. Inline values other than numbers and booleans, such as inline
// text, fail the archive.
bool NSKeyedUnarchiver::resolve(Node reference, Decoded& out)
{
    if (failed_)
        return false;
    if (auto index = uidIndexOf(reference))
        return resolveEntry(*index, out);
    // Numbers and booleans an object's coder wrote in place.
    if (isNumberNode(reference) || plist_get_node_type(reference) == PLIST_BOOLEAN) {
        out.kind = Decoded::Kind::Plain;
        return plainValueOf(reference, out.plain);
    }
    failed_ = true;
    return false;
}

// Nil becomes JSON null, while an object or an array of objects fails the archive, because plain
// callers cannot hold them.
bool NSKeyedUnarchiver::resolvePlain(Node reference, nlohmann::json& out)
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

// Every visit spends one unit of budget, including nil, plain and cached entries. This is what
// stops a small archive that refers to one container many times. Example: a dictionary of three
// keys and three text values costs 1 + 6 = 7 units.
bool NSKeyedUnarchiver::resolveEntry(std::size_t index, Decoded& out)
{
    auto fail = [this] {
        failed_ = true;
        return false;
    };
    if (index >= objects_.size() || budget_ == 0)
        return fail();
    --budget_;
    auto entry = objects_[index];
    const auto entryType = plist_get_node_type(entry);
    // The nil marker is itself a string entry, so it must be tested before the type dispatch
    // below.
    if (isTextNode(entry, archiveNullMarker)) {
        out.kind = Decoded::Kind::Nil;
        return true;
    }
    if (entryType != PLIST_DICT) {
        // A reference or a container stands only inside an object's fields.
        if (entryType == PLIST_ARRAY || entryType == PLIST_UID || entryType == PLIST_NONE)
            return fail();
        // Strings, numbers, data and booleans stored as entries become plain values.
        out.kind = Decoded::Kind::Plain;
        return plainValueOf(entry, out.plain);
    }
    auto classEntry = classOf(entry);
    if (!classEntry)
        return fail();
    // A flag still set means this entry is an ancestor of the current decode, so the reference is
    // a cycle.
    if (inProgress_[index])
        return fail(); // an object that contains itself
    // Only objects made by registered decoders are cached (see below). Built-in containers are
    // rebuilt on every reference and spend budget each time.
    if (auto cached = decodedObjects_.find(index); cached != decodedObjects_.end()) {
        out.kind = Decoded::Kind::Object;
        out.object = cached->second;
        return true;
    }
    // Depth is checked after the cache, so repeated references to an object already made never
    // count against nesting.
    if (depth_ >= NSKeyedUnarchiverMaximumDepth)
        return fail();

    // The destructor restores depth and the in-progress flag on every return path, including an
    // exception thrown by a decoder.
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

    // classOf already required a text "$classname", so the optional holds a value.
    const std::string className = *textOf(plist_dict_get_item(classEntry, "$classname"));
    // Keys must resolve to text and values to plain values or nil, which becomes null. Key i pairs
    // with value i, and a repeated key keeps its last value.
    if (isArchiveClassOneOf(className, { "NSDictionary", "NSMutableDictionary" })) {
        auto keys = plist_dict_get_item(entry, "NS.keys");
        auto values = plist_dict_get_item(entry, "NS.objects");
        if (!keys || !values || plist_get_node_type(keys) != PLIST_ARRAY || plist_get_node_type(values) != PLIST_ARRAY
            || plist_array_get_size(keys) != plist_array_get_size(values))
            return fail();
        // Values are gathered once so that the walk over keys can take value i by index.
        std::vector<Node> valueNodes;
        valueNodes.reserve(plist_array_get_size(values));
        detail::forEachPropertyListArrayItem(values, [&](plist_t item) { valueNodes.push_back(item); });
        auto dictionary = nlohmann::json::object();
        auto& fields = dictionary.get_ref<nlohmann::json::object_t&>();
        std::size_t i = 0;
        bool ok = true;
        detail::forEachPropertyListArrayItem(keys, [&](plist_t keyNode) {
            if (!ok)
                return;
            nlohmann::json key;
            nlohmann::json value;
            if (!resolvePlain(keyNode, key) || !key.is_string() || !resolvePlain(valueNodes[i++], value)) {
                ok = false;
                return;
            }
            fields[std::move(key.get_ref<std::string&>())] = std::move(value);
        });
        if (!ok)
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = std::move(dictionary);
        return true;
    }
    // Sets and ordered sets become JSON arrays in archived order. NSNull pushes null into plain
    // and nullptr into objects, so both stay aligned. Example: [object, NSNull] gives Objects [p,
    // nullptr]; [NSNull, NSNull] gives Plain [null, null]; ["a", object] fails.
    if (isArchiveClassOneOf(className,
            { "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet" })) {
        auto items = plist_dict_get_item(entry, "NS.objects");
        if (!items || plist_get_node_type(items) != PLIST_ARRAY)
            return fail();
        // One array holds either plain values or objects of archivable classes; NSNull may
        // stand among either.
        auto plain = nlohmann::json::array();
        std::vector<std::shared_ptr<NSCoding>> objects;
        bool sawPlain = false;
        bool sawObject = false;
        bool ok = true;
        detail::forEachPropertyListArrayItem(items, [&](plist_t item) {
            if (!ok)
                return;
            Decoded decoded;
            if (!resolve(item, decoded)) {
                ok = false;
                return;
            }
            switch (decoded.kind) {
            case Decoded::Kind::Nil: // a container never holds nil
            case Decoded::Kind::Objects:
                ok = false;
                return;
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
            }
            if (sawPlain && sawObject)
                ok = false;
        });
        if (!ok)
            return fail();
        // An empty array reads as the plain value [].
        if (sawObject) {
            out.kind = Decoded::Kind::Objects;
            out.objects = std::move(objects);
        } else {
            out.kind = Decoded::Kind::Plain;
            out.plain = std::move(plain);
        }
        return true;
    }
    // The text must be stored in place under "NS.string", not as a reference.
    if (isArchiveClassOneOf(className, { "NSString", "NSMutableString" })) {
        auto text = plist_dict_get_item(entry, "NS.string");
        if (!text || plist_get_node_type(text) != PLIST_STRING)
            return fail();
        out.kind = Decoded::Kind::Plain;
        return plainValueOf(text, out.plain);
    }
    if (isArchiveClassOneOf(className, { "NSData", "NSMutableData" })) {
        auto bytes = plist_dict_get_item(entry, "NS.data");
        if (!bytes || plist_get_node_type(bytes) != PLIST_DATA)
            return fail();
        out.kind = Decoded::Kind::Plain;
        return plainValueOf(bytes, out.plain);
    }
    // NSNull reads as plain null, which is distinct from the Nil kind that containers refuse.
    if (className == "NSNull") {
        out.kind = Decoded::Kind::Plain;
        out.plain = nullptr;
        return true;
    }
    // The archived seconds count from the reference date, so 0 gives 978307200 Unix seconds.
    // Integer times are accepted as well as reals.
    if (className == "NSDate") {
        auto time = plist_dict_get_item(entry, "NS.time");
        nlohmann::json seconds;
        if (!time || !isNumberNode(time) || !plainValueOf(time, seconds))
            return fail();
        out.kind = Decoded::Kind::Plain;
        out.plain = seconds.get<double>() + archiveReferenceDateOffset;
        return true;
    }
    if (className == "NSURL") {
        // A URL reads as its text; one relative to a base reads as the base's text joined to it.
        nlohmann::json base;
        nlohmann::json relative;
        auto baseRef = plist_dict_get_item(entry, "NS.base");
        auto relativeRef = plist_dict_get_item(entry, "NS.relative");
        if (!relativeRef || !resolvePlain(relativeRef, relative) || !relative.is_string())
            return fail();
        // A missing base, nil, or any non-text base leaves the relative text alone.
        if (baseRef && !resolvePlain(baseRef, base))
            return false;
        out.kind = Decoded::Kind::Plain;
        out.plain
            = base.is_string() ? base.get<std::string>() + relative.get<std::string>() : relative.get<std::string>();
        return true;
    }

    // The decoder is copied out under the lock, so the call below runs with the mutex released. A
    // decoder that resolves nested objects reaches this lookup again, which would otherwise block
    // on the mutex already held.
    auto findDecoder = [](const std::string& name) -> Decoder {
        auto& table = archiveCoderRegistry();
        std::lock_guard lock(table.mutex);
        auto found = table.decoders.find(name);
        return found == table.decoders.end() ? Decoder() : found->second;
    };
    std::string decodedName = className;
    Decoder decoder = findDecoder(decodedName);
    // The ancestry is built only when the archived name has no decoder and a substitution was
    // given.
    if (!decoder && substitution_) {
        // Asked outside the table's lock: the substitution may look the table up itself.
        auto classes = ancestryOf(classEntry);
        if (!classes)
            return fail();
        if (auto substitute = substitution_(className, *classes)) {
            decodedName = *substitute;
            decoder = findDecoder(decodedName);
        }
    }
    // A substitute name that no decoder knows also fails here.
    if (!decoder)
        return fail();
    // The allow-list is checked against the name actually decoded. For example, if "Sub" is
    // substituted by "Base", then allowed must name "Base".
    if (!allowed_.count(decodedName))
        return fail();

    // valueForKey reads the fields of the innermost entry on this stack, so nested decoders each
    // see their own object.
    decoding_.push_back(entry);
    auto object = decoder(*this);
    decoding_.pop_back();
    // This also catches a nested failure that the decoder ignored before returning an object.
    if (!object || failed_)
        return fail();
    // The cache is keyed by entry index, so every later reference to this entry yields the same
    // shared object.
    decodedObjects_.emplace(index, object);
    out.kind = Decoded::Kind::Object;
    out.object = std::move(object);
    return true;
}

// Outside a decoder there is no current object, so every key reads as missing. "$class" is hidden
// so that the class reference never reads as a field.
NSKeyedUnarchiver::Node NSKeyedUnarchiver::valueForKey(const std::string& key) const
{
    if (decoding_.empty() || key == "$class")
        return nullptr;
    return plist_dict_get_item(decoding_.back(), key.c_str());
}

// This is true even when the field refers to the nil marker.
bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const { return valueForKey(key) != nullptr; }

// A missing key gives false without failing. An integer reads as true when nonzero, and a real
// fails the archive.
bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return false;
    if (plist_get_node_type(value) == PLIST_BOOLEAN)
        return boolOf(value);
    if (plist_get_node_type(value) == PLIST_UINT)
        return integerOf(value) != 0;
    failed_ = true;
    return false;
}

// A boolean reads as 0 or 1, and a real fails the archive.
std::int64_t NSKeyedUnarchiver::decodeInt64ForKey(const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return 0;
    if (plist_get_node_type(value) == PLIST_BOOLEAN)
        return boolOf(value) ? 1 : 0;
    if (plist_get_node_type(value) == PLIST_UINT)
        return integerOf(value);
    failed_ = true;
    return 0;
}

// A missing key gives 0, which is in range. An integer such as 2147483648 fails the archive.
std::int32_t NSKeyedUnarchiver::decodeInt32ForKey(const std::string& key)
{
    auto wide = decodeInt64ForKey(key);
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
        failed_ = true;
        return 0;
    }
    return static_cast<std::int32_t>(wide);
}

// An integer is converted to double, and a boolean fails here, unlike in the integer readers.
double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return 0;
    if (plist_get_node_type(value) == PLIST_UINT)
        return static_cast<double>(integerOf(value));
    if (plist_get_node_type(value) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(value, &number);
        return number;
    }
    failed_ = true;
    return 0;
}

// Nil and NSNull both become JSON null, so both give nothing without failing.
std::optional<nlohmann::json> NSKeyedUnarchiver::decodeObjectForKey(const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return std::nullopt;
    nlohmann::json plain;
    if (!resolvePlain(value, plain) || plain.is_null())
        return std::nullopt;
    return plain;
}

namespace {
// An absent value passes through without failing; only a present value of the wrong kind sets the
// flag.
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

// The fast path applies only when the field is a UID pointing straight at a data entry. It spends
// one unit of budget, as resolveEntry would. NSData objects and everything else take the general
// path below.
std::optional<std::string> NSKeyedUnarchiver::decodeDataForKey(const std::string& key)
{
    // Data referred to directly is copied once, straight from the archive's node: archives carry
    // pictures of megabytes, and the general path would copy them through a JSON value first.
    if (auto reference = valueForKey(key); reference && !failed_) {
        if (auto index = uidIndexOf(reference);
            index && *index < objects_.size() && plist_get_node_type(objects_[*index]) == PLIST_DATA) {
            if (budget_ == 0) {
                failed_ = true;
                return std::nullopt;
            }
            --budget_;
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(objects_[*index], &length);
            // A null byte pointer gives empty bytes.
            return bytes ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
        }
    }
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

// Sets and ordered sets also arrive as arrays, so they are accepted here.
std::optional<nlohmann::json> NSKeyedUnarchiver::decodeArrayForKey(const std::string& key)
{
    return archivedValueOfKind(decodeObjectForKey(key), failed_, [](const auto& v) { return v.is_array(); });
}

// A missing key or nil gives an empty pointer without failing, while a plain value fails the
// archive.
std::shared_ptr<NSCoding> NSKeyedUnarchiver::decodeCodingObjectForKey(const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return nullptr;
    Decoded decoded;
    if (!resolve(value, decoded))
        return nullptr;
    if (decoded.kind == Decoded::Kind::Nil)
        return nullptr;
    if (decoded.kind != Decoded::Kind::Object) {
        failed_ = true;
        return nullptr;
    }
    return decoded.object;
}

// A container holding objects returns them with nullptr at NSNull positions. A plain non-array
// value, such as text, fails the archive.
std::optional<std::vector<std::shared_ptr<NSCoding>>> NSKeyedUnarchiver::decodeCodingObjectsForKey(
    const std::string& key)
{
    auto value = valueForKey(key);
    if (!value || failed_)
        return std::nullopt;
    Decoded decoded;
    if (!resolve(value, decoded) || decoded.kind == Decoded::Kind::Nil)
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
