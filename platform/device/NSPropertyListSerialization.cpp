#include "platform/device/NSPropertyListSerialization.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <plist/plist.h>

#include "platform/device/detail/PropertyListScan.h"
#include "platform/device/detail/PropertyListTree.h"
#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

constexpr int maximumDepth = 512;
// Seconds between 1970-01-01 and the property-list epoch 2001-01-01 (UTC).
constexpr double plistEpochOffset = 978307200.0;
constexpr char uidKey[] = "CF$UID";

struct PlistFree {
    void operator()(void* node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(char* text) const { std::free(text); }
};
using CText = std::unique_ptr<char, CFree>;

NSError writeError(const std::string& why)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
        { { NSLocalizedDescriptionKey, "The property list cannot be written: " + why } });
}

NSError readError(const std::string& why)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
        { { NSLocalizedDescriptionKey, "The data is not a property list: " + why } });
}

bool isUidObject(const nlohmann::json& value)
{
    if (!value.is_object() || value.size() != 1)
        return false;
    auto id = value.find(uidKey);
    return id != value.end() && (id->is_number_unsigned() || (id->is_number_integer() && id->get<std::int64_t>() >= 0));
}

bool isWritableText(const std::string& text)
{
    return text.find('\0') == std::string::npos && detail::isValidUtf8(text);
}

// Builds the libplist tree; an empty handle and `why` on failure.
PlistHandle toPlist(const nlohmann::json& value, int depth, std::string& why)
{
    if (depth > maximumDepth) {
        why = "nested too deeply";
        return nullptr;
    }
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        if (isUidObject(value))
            return PlistHandle(plist_new_uid(value[uidKey].get<std::uint64_t>()));
        PlistHandle dict(plist_new_dict());
        for (const auto& [key, item] : value.items()) {
            if (!isWritableText(key)) {
                why = "a key is not valid text";
                return nullptr;
            }
            PlistHandle child = toPlist(item, depth + 1, why);
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), key.c_str(), child.release());
        }
        return dict;
    }
    case nlohmann::json::value_t::array: {
        PlistHandle array(plist_new_array());
        for (const auto& item : value) {
            PlistHandle child = toPlist(item, depth + 1, why);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case nlohmann::json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        if (!isWritableText(text)) {
            why = "a string is not valid text";
            return nullptr;
        }
        return PlistHandle(plist_new_string(text.c_str()));
    }
    case nlohmann::json::value_t::boolean:
        return PlistHandle(plist_new_bool(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_integer:
        // libplist keeps integers as 64-bit patterns and writes negative ones as signed values.
        return PlistHandle(plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>())));
    case nlohmann::json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            why = "an integer is out of range";
            return nullptr;
        }
        return PlistHandle(plist_new_uint(number));
    }
    case nlohmann::json::value_t::number_float:
        return PlistHandle(plist_new_real(value.get<double>()));
    case nlohmann::json::value_t::binary: {
        const auto& bytes = value.get_binary();
        return PlistHandle(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case nlohmann::json::value_t::null:
        why = "null has no property-list form";
        return nullptr;
    case nlohmann::json::value_t::discarded:
        why = "the value is discarded";
        return nullptr;
    }
    why = "unknown value";
    return nullptr;
}

bool fromPlist(plist_t node, int depth, nlohmann::json& out, std::string& why)
{
    if (depth > maximumDepth) {
        why = "nested too deeply";
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        out = nlohmann::json::object();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return true;
        bool ok = true;
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            CText key(rawKey);
            if (!item)
                break;
            nlohmann::json child;
            if (!fromPlist(item, depth + 1, child, why)) {
                ok = false;
                break;
            }
            out[key ? std::string(key.get()) : std::string()] = std::move(child);
        }
        std::free(iter);
        return ok;
    }
    case PLIST_ARRAY: {
        out = nlohmann::json::array();
        out.get_ref<nlohmann::json::array_t&>().reserve(plist_array_get_size(node));
        bool ok = true;
        detail::forEachPropertyListArrayItem(node, [&](plist_t item) {
            nlohmann::json child;
            if (ok && !fromPlist(item, depth + 1, child, why))
                ok = false;
            if (ok)
                out.push_back(std::move(child));
        });
        return ok;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::string value;
        if (plist_get_node_type(node) == PLIST_STRING) {
            // Read in place; up to the first NUL, as the copying accessor reads it.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (text)
                value.assign(text, ::strnlen(text, length));
        } else {
            char* raw = nullptr;
            plist_get_key_val(node, &raw);
            CText text(raw);
            if (text)
                value = text.get();
        }
        if (!detail::isValidUtf8(value)) {
            why = "a string is not valid UTF-8";
            return false;
        }
        out = std::move(value);
        return true;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        out = flag != 0;
        return true;
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        out = static_cast<std::int64_t>(number);
        return true;
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        out = number;
        return true;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        out = plistEpochOffset + seconds + microseconds / 1e6;
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        nlohmann::json::binary_t::container_type bytes;
        if (data && length > 0)
            bytes.assign(reinterpret_cast<const std::uint8_t*>(data),
                reinterpret_cast<const std::uint8_t*>(data) + length);
        out = nlohmann::json::binary(std::move(bytes));
        return true;
    }
    case PLIST_UID: {
        uint64_t id = 0;
        plist_get_uid_val(node, &id);
        nlohmann::json::object_t reference;
        reference.emplace(uidKey, id);
        out = std::move(reference);
        return true;
    }
    case PLIST_NONE:
        break;
    }
    why = "unknown node";
    return false;
}

// Parses binary or XML bytes once they are known to stay within the limits.
PlistHandle parsePlist(const std::string& data, bool& binary, std::string& why)
{
    if (data.empty()) {
        why = "no bytes";
        return nullptr;
    }
    if (data.size() > std::numeric_limits<uint32_t>::max()) {
        why = "too large";
        return nullptr;
    }
    const char* bytes = data.data();
    auto length = static_cast<uint32_t>(data.size());
    binary = plist_is_binary(bytes, length) != 0;
    detail::PropertyListLimits limits;
    limits.maximumDepth = maximumDepth;
    if (binary ? !detail::binaryPropertyListIsWithinLimits(data, limits)
               : !detail::xmlPropertyListIsWithinLimits(data, limits)) {
        why = binary ? "damaged, too deep or too large binary form" : "nested too deeply";
        return nullptr;
    }
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(bytes, length, &raw);
    else
        plist_from_xml(bytes, length, &raw);
    if (!raw)
        why = binary ? "damaged binary form" : "not a binary or XML form";
    return PlistHandle(raw);
}

Result<std::string> binaryData(plist_t root)
{
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &raw, &length);
    CText encoded(raw);
    if (!encoded || length == 0)
        return writeError("the codec produced nothing");
    return std::string(encoded.get(), length);
}

} // namespace

namespace detail {

void forEachPropertyListArrayItem(PropertyListNode array, const std::function<void(PropertyListNode)>& visit)
{
    plist_array_iter iter = nullptr;
    plist_array_new_iter(array, &iter);
    if (!iter)
        return;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iter, &item);
        if (!item)
            break;
        visit(item);
    }
    std::free(iter);
}

void PropertyListNodeFree::operator()(void* node) const
{
    if (node)
        plist_free(node);
}

PropertyListTree propertyListTreeWithData(const std::string& data)
{
    bool binary = false;
    std::string why;
    return PropertyListTree(parsePlist(data, binary, why).release());
}

bool propertyListValueOfNode(PropertyListNode node, nlohmann::json& out, std::string& why)
{
    return fromPlist(node, 0, out, why);
}

PropertyListTree propertyListNodeOfValue(const nlohmann::json& value, std::string& why)
{
    return PropertyListTree(toPlist(value, 0, why).release());
}

Result<std::string> binaryDataWithPropertyListTree(PropertyListNode root) { return binaryData(root); }

bool propertyListTextIsWritable(const std::string& text) { return isWritableText(text); }

NSError propertyListWriteError(const std::string& why) { return writeError(why); }

} // namespace detail

Result<std::string> NSPropertyListSerialization::dataWithPropertyList(const nlohmann::json& plist,
    NSPropertyListFormat format)
{
    if (format != NSPropertyListBinaryFormat_v1_0 && format != NSPropertyListXMLFormat_v1_0)
        return writeError("the format cannot be written");
    std::string why;
    PlistHandle root = toPlist(plist, 0, why);
    if (!root)
        return writeError(why);
    if (format == NSPropertyListBinaryFormat_v1_0)
        return binaryData(root.get());
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &raw, &length);
    CText encoded(raw);
    if (!encoded || length == 0)
        return writeError("the codec produced nothing");
    return std::string(encoded.get(), length);
}

Result<nlohmann::json> NSPropertyListSerialization::propertyListWithData(const std::string& data,
    NSPropertyListFormat* format)
{
    bool binary = false;
    std::string why;
    PlistHandle root = parsePlist(data, binary, why);
    if (!root)
        return readError(why);
    nlohmann::json out;
    if (!fromPlist(root.get(), 0, out, why))
        return readError(why);
    if (format)
        *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
    return out;
}

bool NSPropertyListSerialization::propertyListIsValidForFormat(const nlohmann::json& plist, NSPropertyListFormat format)
{
    if (format != NSPropertyListBinaryFormat_v1_0 && format != NSPropertyListXMLFormat_v1_0)
        return false;
    std::string why;
    return toPlist(plist, 0, why) != nullptr;
}

} // namespace platform
