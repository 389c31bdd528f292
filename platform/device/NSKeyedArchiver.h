#pragma once

// Keyed archives in the platform's layout: a binary property list
//   {"$archiver": "NSKeyedArchiver", "$version": 100000,
//    "$top": {"root": UID}, "$objects": ["$null", ...]}
// where every object is an entry of "$objects", referred to by UID, and an object of a class
// carries "$class", the UID of {"$classname": name, "$classes": [name, ancestors..., "NSObject"]}.
// Applications leave these archives on pasteboards for each other, so the layout is the
// platform's and must be read by any peer that reads the platform's archives.
//
// Two kinds of values travel in an archive:
// - plain values, held as `nlohmann::json` as the property-list codec holds them (texts, numbers,
//   booleans, data as binary, arrays as NSArray, objects as NSDictionary; null is nil at the
//   top of a key and NSNull inside a container);
// - objects of archivable classes (`NSCoding`), each written by its own `encodeWithCoder` and
//   read back by the decoder registered under its class name.
//
// Writing:
//   auto bytes = NSKeyedArchiver::archivedDataWithRootObject(response);   // key "root"
// Reading is NSKeyedUnarchiver's (NSKeyedUnarchiver.h).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform {

class NSKeyedArchiver;

// The archivable side of a class. The archive records `classNameForKeyedArchiver()` with its
// ancestry, so a reader that lacks the class may substitute an ancestor it has.
class NSCoding {
public:
    virtual ~NSCoding() = default;

    virtual std::string classNameForKeyedArchiver() const = 0;
    // The ancestors between the class and NSObject, nearest first; NSObject is always added.
    virtual std::vector<std::string> superclassNamesForKeyedArchiver() const { return {}; }
    virtual void encodeWithCoder(NSKeyedArchiver& coder) const = 0;
};

inline constexpr char NSKeyedArchiveRootObjectKey[] = "root";

class NSKeyedArchiver {
public:
    NSKeyedArchiver();
    NSKeyedArchiver(const NSKeyedArchiver&) = delete;
    NSKeyedArchiver& operator=(const NSKeyedArchiver&) = delete;

    // One object or value under "root", in the binary form.
    static Result<std::string> archivedDataWithRootObject(const std::shared_ptr<const NSCoding>& root);
    static Result<std::string> archivedDataWithRootObject(const nlohmann::json& root);

    // Writes `className` in place of the name an object gives for itself (both in "$classname"
    // and at the head of "$classes").
    void setClassNameForClass(std::string archivedName, const std::string& className);

    // An empty pointer, like nil, is written as "$null". The same object given twice is written
    // once and referred to twice.
    void encodeObject(const std::shared_ptr<const NSCoding>& object, const std::string& key);
    void encodeObject(const nlohmann::json& value, const std::string& key);
    // An NSArray of objects; empty pointers inside it become NSNull.
    void encodeObjects(const std::vector<std::shared_ptr<const NSCoding>>& objects, const std::string& key);
    void encodeBool(bool value, const std::string& key);
    void encodeInt32(std::int32_t value, const std::string& key);
    void encodeInt64(std::int64_t value, const std::string& key);
    void encodeInteger(long value, const std::string& key) { encodeInt64(value, key); }
    void encodeDouble(double value, const std::string& key);
    void encodeFloat(float value, const std::string& key) { encodeDouble(value, key); }

    // Ends the archive; later encodes are ignored. The bytes, or why they could not be written
    // (a text that is not UTF-8, for example).
    Result<std::string> finishEncoding();

private:
    // Entries are built as libplist nodes (`plist_t`) straight away: an archive holds several
    // nodes per value, and a JSON copy of them cost more than writing the archive itself.
    using Node = void*;
    struct NodeFree {
        void operator()(void* node) const;
    };
    using OwnedNode = std::unique_ptr<void, NodeFree>;

    std::size_t appendPlain(const nlohmann::json& value, bool nullIsNSNull);
    std::size_t appendText(const std::string& text);
    std::size_t appendObject(const std::shared_ptr<const NSCoding>& object);
    std::size_t appendClass(const std::vector<std::string>& classes);
    std::size_t appendNSNull();
    // A new dictionary entry, filled by the caller; its index.
    std::size_t appendDictionary();
    Node currentObject();
    // Sets a field of the object being written, or of "$top"; takes the node.
    void setField(const std::string& key, Node value);
    void noteWriteFailure(const std::string& why);

    std::vector<OwnedNode> objects_;
    std::vector<std::size_t> encoding_; // entries whose fields are being written, innermost last
    std::map<const NSCoding*, std::size_t> written_;
    std::map<std::string, std::size_t> classes_;
    std::map<std::string, std::string> classNames_;
    OwnedNode topFields_; // the "$top" dictionary, held aside until the end
    std::optional<std::string> writeFailure_; // the first value that has no property-list form
    bool finished_ = false;
    // The bytes of the first `finishEncoding`, answered again by later calls.
    std::optional<Result<std::string>> finishedData_;
};

} // namespace platform
