#pragma once

// Reads keyed archives in the platform's layout (see NSKeyedArchiver.h) back into plain values
// and objects of archivable classes. Every archive comes from outside the reading application
// (a pasteboard, another application), so reading takes the classes the caller expects and a
// bound on the bytes it accepts:
//   auto response = NSKeyedUnarchiver::unarchivedObjectOfClass<APIResponse>(
//       bytes, {"APIResponse"}, 1 << 20);
//
// Unarchiving never throws. Bytes that are not such an archive, a UID outside "$objects", an
// object that contains itself, nesting past 64 levels, a class outside the allow-list or never
// registered, a value of the wrong kind for what is asked, or more bytes than the bound all give
// nothing (an empty pointer or `std::nullopt`).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {

// Nesting of containers and objects an archive may hold; deeper archives are refused.
inline constexpr int NSKeyedUnarchiverMaximumDepth = 64;

class NSKeyedUnarchiver {
public:
    // Makes an object of a registered class from its coder; an empty pointer refuses the archive.
    using Decoder = std::function<std::shared_ptr<NSCoding>(NSKeyedUnarchiver& coder)>;
    // Names a class to decode in place of `className`, which no decoder knows; `classes` is the
    // archived ancestry, the class first. Nothing keeps the refusal.
    using Substitution = std::function<std::optional<std::string>(const std::string& className,
        const std::vector<std::string>& classes)>;

    // Registers the decoder of `className` for every unarchiver of the program; registering a
    // name again replaces its decoder. Registration is a table of code, not an application's
    // state, so it lives as long as the program.
    static void registerClass(const std::string& className, Decoder decoder);
    static bool isClassRegistered(const std::string& className);

    // The object under `key` (default "root") when it is of a registered class that `allowed`
    // names and `T` is its type; nothing otherwise. Plain containers and values are always allowed.
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const std::string& data, const std::set<std::string>& allowed,
        std::size_t maxBytes, const std::string& key = NSKeyedArchiveRootObjectKey,
        const Substitution& substitution = {})
    {
        return std::dynamic_pointer_cast<T>(unarchivedObject(data, allowed, maxBytes, key, substitution));
    }
    static std::shared_ptr<NSCoding> unarchivedObject(const std::string& data, const std::set<std::string>& allowed,
        std::size_t maxBytes, const std::string& key = NSKeyedArchiveRootObjectKey,
        const Substitution& substitution = {});
    // The plain value under `key`: a root that is, or contains, an object of an archivable class
    // gives nothing, and so does a key holding nil.
    static std::optional<nlohmann::json> unarchivedPropertyList(const std::string& data, std::size_t maxBytes,
        const std::string& key = NSKeyedArchiveRootObjectKey);

    // --- What a registered decoder reads, from the object being decoded. ---
    bool containsValueForKey(const std::string& key) const;
    // A missing key gives 0 or false; a value of another kind, or one outside the type's range,
    // fails the whole archive.
    bool decodeBoolForKey(const std::string& key);
    std::int32_t decodeInt32ForKey(const std::string& key);
    std::int64_t decodeInt64ForKey(const std::string& key);
    long decodeIntegerForKey(const std::string& key) { return static_cast<long>(decodeInt64ForKey(key)); }
    double decodeDoubleForKey(const std::string& key);
    float decodeFloatForKey(const std::string& key) { return static_cast<float>(decodeDoubleForKey(key)); }
    // A plain value; nothing for a missing key or nil. An object of an archivable class there
    // fails the archive.
    std::optional<nlohmann::json> decodeObjectForKey(const std::string& key);
    // Plain values of one kind; another kind fails the archive, a missing key or nil gives nothing.
    std::optional<std::string> decodeStringForKey(const std::string& key);
    std::optional<std::string> decodeDataForKey(const std::string& key);
    std::optional<nlohmann::json> decodeDictionaryForKey(const std::string& key);
    std::optional<nlohmann::json> decodeArrayForKey(const std::string& key);
    // An object of an archivable class whose type is `T`; another kind fails the archive.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClassForKey(const std::string& key)
    {
        auto object = decodeCodingObjectForKey(key);
        if (!object)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed)
            failWithError();
        return typed;
    }
    // An NSArray whose entries are all objects of type `T` (NSNull entries give empty pointers).
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeObjectsOfClassForKey(const std::string& key)
    {
        auto objects = decodeCodingObjectsForKey(key);
        if (!objects)
            return std::nullopt;
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects->size());
        for (auto& object : *objects) {
            auto item = std::dynamic_pointer_cast<T>(object);
            if (object && !item) {
                failWithError();
                return std::nullopt;
            }
            typed.push_back(std::move(item));
        }
        return typed;
    }
    // A decoder refuses what it reads (a field out of its range, for example): the whole
    // archive then gives nothing.
    void failWithError() { failed_ = true; }
    bool hasFailed() const { return failed_; }

    NSKeyedUnarchiver(const NSKeyedUnarchiver&) = delete;
    NSKeyedUnarchiver& operator=(const NSKeyedUnarchiver&) = delete;

private:
    struct Decoded;
    // A node of the archive's libplist tree (`plist_t`); the tree outlives the unarchiver.
    using Node = void*;
    NSKeyedUnarchiver(const std::vector<Node>& objects, const std::set<std::string>& allowed,
        Substitution substitution);

    // Runs `read` on a fresh unarchiver over the archive's entries when the bytes are an archive
    // within the bound and `key` names a reference in "$top"; false otherwise.
    static bool readArchive(const std::string& data, std::size_t maxBytes, const std::string& key,
        const std::set<std::string>& allowed, const Substitution& substitution,
        const std::function<bool(NSKeyedUnarchiver&, Node)>& read);
    Node valueForKey(const std::string& key) const;
    std::shared_ptr<NSCoding> decodeCodingObjectForKey(const std::string& key);
    std::optional<std::vector<std::shared_ptr<NSCoding>>> decodeCodingObjectsForKey(const std::string& key);
    // Resolves a reference (or an inline value) into a plain value or an object, or fails.
    bool resolve(Node reference, Decoded& out);
    bool resolveEntry(std::size_t index, Decoded& out);
    bool resolvePlain(Node reference, nlohmann::json& out);
    // Converts a plain node (and what it holds) into `out`, or fails.
    bool plainValueOf(Node node, nlohmann::json& out);
    // The class entry an object entry names (with a text "$classname"), or none.
    Node classOf(Node entry) const;
    static std::optional<std::vector<std::string>> ancestryOf(Node classEntry);

    const std::vector<Node>& objects_;
    const std::set<std::string>& allowed_;
    Substitution substitution_;
    std::vector<Node> decoding_; // object entries being decoded, innermost last
    std::vector<bool> inProgress_;
    std::map<std::size_t, std::shared_ptr<NSCoding>> decodedObjects_;
    std::size_t budget_ = 0; // values still allowed before shared references count as a flood
    int depth_ = 0;
    bool failed_ = false;
};

} // namespace platform
