/*
 * Reads what senders hand to KW: the query of an opened address, Base64 fields inside it and keyed
 * archives left on pasteboards, turning each into a Share, LargeData or Registry that carries a
 * state and a list of problems instead of failing outright. readShare splits the query with
 * readQuery, decodes its text fields with base64Decode, and when the large data sits on a
 * pasteboard calls readLargeData, which like readRegistry goes through readKeyedArchive and the
 * ArchiveWalk that turns "$objects" references into plain JSON. answerAddress and base64Encode
 * build the address KW answers through, and shortened trims text for display.
 */
#include "counterparts/kw/KWForms.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/Utf8.h"

namespace counterparts::kw {

namespace {

// Characters in Base64 order, so an index from 0 to 63 picks its character; base64Value maps back.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Deepest chain of references resolve follows; anything nested deeper makes the whole archive
// unreadable.
constexpr int maxArchiveDepth = 32;

// Gives -1 for any character outside the alphabet, '=' included, so base64Decode only gets past
// '=' in the padding of the final quartet.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Walks one archive's "$objects" from a reference; `depth` guards against a reference cycle and
// against nesting deep enough to exhaust the stack.
class ArchiveWalk {
public:
    explicit ArchiveWalk(const nlohmann::json& objects)
        : objects_(objects)
    {
    }

    // Gives nullopt as soon as anything below fails, so one bad member makes the whole result
    // unreadable rather than partly read. A value that is not a reference is returned unchanged
    // unless it is an inline object or array, which is refused.
    std::optional<nlohmann::json> resolve(const nlohmann::json& value, int depth)
    {
        if (depth > maxArchiveDepth)
            return std::nullopt;
        const auto index = uidIndex(value);
        if (!index)
            return value.is_object() || value.is_array() ? std::nullopt : std::optional<nlohmann::json>(value);
        if (*index >= objects_.size())
            return std::nullopt;
        const auto& entry = objects_[*index];
        // The string "$null" in "$objects" resolves to JSON null.
        if (entry.is_string() && entry.get<std::string>() == "$null")
            return nlohmann::json();
        // Plain entries such as strings, numbers and data are taken as they are; a bare array is
        // refused.
        if (!entry.is_object())
            return entry.is_array() ? std::nullopt : std::optional<nlohmann::json>(entry);
        const auto className = classNameOf(entry);
        if (!className)
            return std::nullopt;
        // An entry without a resolvable class name has already failed; arrays and dictionaries
        // become plain JSON, any other class an object whose "$class" holds the class name.
        if (*className == "NSArray" || *className == "NSMutableArray")
            return resolveArray(entry, depth);
        if (*className == "NSDictionary" || *className == "NSMutableDictionary")
            return resolveDictionary(entry, depth);
        nlohmann::json object = { { "$class", *className } };
        // Each other field is resolved, so references give way to what they point to, e.g.
        // {"$class": {"CF$UID": 3}, "title": {"CF$UID": 5}} becomes {"$class": the name from entry
        // 3, "title": entry 5 resolved}.
        for (const auto& [key, field] : entry.items()) {
            if (key == "$class")
                continue;
            auto resolved = resolve(field, depth + 1);
            if (!resolved)
                return std::nullopt;
            object[key] = std::move(*resolved);
        }
        return object;
    }

private:
    // A reference is an object with the single key "CF$UID" holding a non-negative integer:
    // {"CF$UID": 4} gives 4, while {"CF$UID": -1} or any extra key gives nullopt.
    static std::optional<std::size_t> uidIndex(const nlohmann::json& value)
    {
        if (!value.is_object() || value.size() != 1 || !value.contains("CF$UID"))
            return std::nullopt;
        const auto& index = value["CF$UID"];
        if (!index.is_number_integer() || index.get<int64_t>() < 0)
            return std::nullopt;
        return static_cast<std::size_t>(index.get<int64_t>());
    }

    // "$class" is itself a reference to an entry carrying "$classname"; any broken link on the way
    // gives nullopt.
    std::optional<std::string> classNameOf(const nlohmann::json& entry) const
    {
        const auto found = entry.find("$class");
        if (found == entry.end())
            return std::nullopt;
        const auto index = uidIndex(*found);
        if (!index || *index >= objects_.size() || !objects_[*index].is_object())
            return std::nullopt;
        const auto name = objects_[*index].find("$classname");
        if (name == objects_[*index].end() || !name->is_string())
            return std::nullopt;
        return name->get<std::string>();
    }

    std::optional<nlohmann::json> resolveArray(const nlohmann::json& entry, int depth)
    {
        const auto members = entry.find("NS.objects");
        if (members == entry.end() || !members->is_array())
            return std::nullopt;
        auto array = nlohmann::json::array();
        for (const auto& member : *members) {
            auto resolved = resolve(member, depth + 1);
            if (!resolved)
                return std::nullopt;
            array.push_back(std::move(*resolved));
        }
        return array;
    }

    // Keys and values are parallel arrays matched by position, so unequal lengths, a key that does
    // not resolve to a string or any value that fails reject the whole dictionary; a repeated key
    // keeps its last value.
    std::optional<nlohmann::json> resolveDictionary(const nlohmann::json& entry, int depth)
    {
        const auto keys = entry.find("NS.keys");
        const auto values = entry.find("NS.objects");
        if (keys == entry.end() || values == entry.end() || !keys->is_array() || !values->is_array()
            || keys->size() != values->size())
            return std::nullopt;
        auto dictionary = nlohmann::json::object();
        for (std::size_t i = 0; i < keys->size(); ++i) {
            auto key = resolve((*keys)[i], depth + 1);
            auto value = resolve((*values)[i], depth + 1);
            if (!key || !key->is_string() || !value)
                return std::nullopt;
            dictionary[key->get<std::string>()] = std::move(*value);
        }
        return dictionary;
    }

    const nlohmann::json& objects_;
};

// Only binary values count as data; a string is not taken as bytes.
std::optional<std::string> dataOf(const nlohmann::json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    return std::string(value.get_binary().begin(), value.get_binary().end());
}

std::optional<std::string> textOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

// Turns each three bytes into four characters and pads the tail with '=', e.g. "abcd" gives "YWJj"
// then "ZA==", so the length is always a multiple of four.
std::string base64Encode(const std::string& bytes)
{
    std::string text;
    // (n + 2) / 3 * 4 is the exact output length, e.g. 4 bytes give 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Writing i + 2 < size rather than i < size - 2 keeps sizes below 3 from wrapping around.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t chunk = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
            | uint32_t(uint8_t(bytes[i + 2]));
        for (int shift : { 18, 12, 6, 0 })
            text += alphabet[(chunk >> shift) & 63];
    }
    // One leftover byte gives two characters and "==", two leftover bytes give three characters
    // and "=".
    if (const auto rest = bytes.size() - i; rest > 0) {
        const uint32_t chunk
            = uint32_t(uint8_t(bytes[i])) << 16 | (rest == 2 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += rest == 2 ? alphabet[(chunk >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// Only lengths that are multiples of four are accepted; empty text decodes to no bytes.
std::optional<std::string> base64Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is counted in the last quartet only: a final '=' counts 1 and a final "=="
        // counts 2, e.g. "ZA==" has 2 and yields the single byte 'd'. A '=' anywhere else reaches
        // base64Value and fails.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::array<int, 4> values {};
        // Padded positions keep the zero from the value-initialised array, so they add nothing to
        // the chunk.
        for (int k = 0; k < 4 - padding; ++k)
            if ((values[k] = base64Value(text[i + k])) < 0)
                return std::nullopt;
        const uint32_t chunk
            = uint32_t(values[0]) << 18 | uint32_t(values[1]) << 12 | uint32_t(values[2]) << 6 | uint32_t(values[3]);
        bytes += char(chunk >> 16);
        if (padding < 2)
            bytes += char((chunk >> 8) & 0xff);
        if (padding < 1)
            bytes += char(chunk & 0xff);
    }
    return bytes;
}

// Splits on '&', then on the first '=' of each piece; a piece without '=' is skipped, a repeated
// key keeps its last value, keys are not decoded and a value that fails percent-decoding is kept
// raw, e.g. "a=1&b&a=%41" gives {a: "A"}.
std::map<std::string, std::string> readQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < query.size()) {
        // find gives npos once no '&' is left, and min turns that into the end of the query.
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view piece(query.data() + start, end - start);
        if (const auto equals = piece.find('='); equals != std::string_view::npos) {
            const auto raw = piece.substr(equals + 1);
            values[std::string(piece.substr(0, equals))]
                = platform::NSString::stringByRemovingPercentEncoding(raw).value_or(std::string(raw));
        }
        // After a trailing '&' start equals the size, so the loop ends without reading an empty
        // piece.
        start = end + 1;
    }
    return values;
}

std::optional<nlohmann::json> readKeyedArchive(const std::string& bytes, std::size_t maxBytes)
{
    return readKeyedArchiveUnder(bytes, "root", maxBytes);
}

// Oversized input is refused before any parsing; then the property list must be a dictionary made
// by NSKeyedArchiver with "$objects" and a "$top" holding rootKey, and the walk starts from that
// root at depth zero.
std::optional<nlohmann::json> readKeyedArchiveUnder(const std::string& bytes, const std::string& rootKey,
    std::size_t maxBytes)
{
    if (bytes.size() > maxBytes)
        return std::nullopt;
    auto list = platform::NSPropertyListSerialization::propertyListWithData(bytes);
    if (!list.hasValue() || !list.value().is_object())
        return std::nullopt;
    const auto& archive = list.value();
    if (textOf(archive, "$archiver") != std::optional<std::string>("NSKeyedArchiver"))
        return std::nullopt;
    const auto objects = archive.find("$objects");
    const auto top = archive.find("$top");
    if (objects == archive.end() || !objects->is_array() || top == archive.end() || !top->is_object()
        || !top->contains(rootKey))
        return std::nullopt;
    return ArchiveWalk(*objects).resolve((*top)[rootKey], 0);
}

// State stays at LargeData's default when the board or its bytes are missing, becomes "unreadable"
// once bytes exist, and "read" only when the root is a plain dictionary, not an archived object of
// some class.
LargeData readLargeData(bool fromGeneralPasteboard)
{
    LargeData read;
    read.board = fromGeneralPasteboard ? "general" : "named";
    const auto board = fromGeneralPasteboard ? platform::UIPasteboard::generalPasteboard()
                                             : platform::UIPasteboard::pasteboardWithName(largeDataBoard, false);
    const auto bytes = board ? board->dataForPasteboardType(largeDataBoard) : std::nullopt;
    if (!bytes)
        return read;
    read.state = "unreadable";
    const auto record = readKeyedArchive(*bytes);
    if (!record || !record->is_object() || record->contains("$class"))
        return read;
    read.state = "read";
    // For each key, sizes gets the byte count of a data value, the summed bytes of an array's data
    // members with other members counting zero, or else the value's type name; only plain data
    // values are kept in data.
    for (const auto& [key, value] : record->items()) {
        if (auto data = dataOf(value)) {
            read.sizes[key] = data->size();
            read.data[key] = std::move(*data);
        } else if (value.is_array()) {
            std::size_t total = 0;
            for (const auto& member : value)
                total += member.is_binary() ? member.get_binary().size() : 0;
            read.sizes[key] = total;
        } else {
            read.sizes[key] = value.type_name();
        }
    }
    return read;
}

// Uses the same states as readLargeData; the list must be a KWDataArray whose "array" holds data,
// each an archive of a KWPluginMetadata, and an entry that is not is counted in skipped without
// ending the read.
Registry readRegistry()
{
    Registry registry;
    const auto board = platform::UIPasteboard::pasteboardWithName(registryBoard, false);
    const auto bytes = board ? board->dataForPasteboardType(registryBoard) : std::nullopt;
    if (!bytes)
        return registry;
    registry.state = "unreadable";
    const auto list = readKeyedArchive(*bytes);
    if (!list || !list->is_object() || textOf(*list, "$class") != std::optional<std::string>("KWDataArray"))
        return registry;
    const auto entries = list->find("array");
    if (entries == list->end() || !entries->is_array())
        return registry;
    registry.state = "read";
    for (const auto& entry : *entries) {
        const auto data = dataOf(entry);
        const auto record = data ? readKeyedArchive(*data) : std::nullopt;
        if (!record || !record->is_object()
            || textOf(*record, "$class") != std::optional<std::string>("KWPluginMetadata")) {
            ++registry.skipped;
            continue;
        }
        RegisteredApplication application;
        const auto version = record->find("ApiVersion");
        // A missing or non-integer ApiVersion counts as 0, so such a record is still listed, with
        // its other fields empty.
        application.apiVersion = version != record->end() && version->is_number_integer() ? version->get<int>() : 0;
        // Older records than the first version carry nothing else KW may rely on.
        if (application.apiVersion >= 1) {
            application.scheme = textOf(*record, "scheme").value_or("");
            application.displayName = textOf(*record, "displayName").value_or("");
            application.bundleIdentifier = textOf(*record, "bundleIdentifier").value_or("");
            application.version = textOf(*record, "version").value_or("");
            if (const auto icons = record->find("iconFiles"); icons != record->end() && icons->is_object())
                for (const auto& [name, value] : icons->items())
                    if (auto bytes = dataOf(value))
                        application.iconFiles[name] = std::move(*bytes);
        }
        registry.applications.push_back(std::move(application));
    }
    return registry;
}

// Builds the JSON shown for a share: the parsed query, the fields always present and each optional
// field only when set, so an absent field is left out rather than null; for the large data only
// its board, state and sizes appear, not its bytes.
nlohmann::json Share::view() const
{
    nlohmann::json decoded = nlohmann::json::object();
    for (const auto& [key, value] : query)
        decoded[key] = value;
    auto shown = nlohmann::json { { "query", decoded }, { "fileType", fileType }, { "shareType", shareType },
        { "generalPasteboard", generalPasteboard },
        { "largeData", { { "board", largeData.board }, { "state", largeData.state }, { "sizes", largeData.sizes } } },
        { "problems", problems } };
    const auto add = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            shown[key] = *value;
    };
    add("title", title);
    add("description", description);
    add("url", url);
    add("previewimageUrl", previewImageUrl);
    add("thirdAppDisplayName", thirdAppDisplayName);
    add("text", text);
    add("callbackName", callbackName);
    if (cflag)
        shown["cflag"] = *cflag;
    return shown;
}

// Problems are collected rather than ending the read, so a share with problems still carries
// whatever did parse.
Share readShare(const std::string& rawQuery)
{
    Share share;
    share.query = readQuery(rawQuery);
    // The limit is checked against the raw query, before percent-decoding; clearing the parsed
    // query keeps the oversized values out of view(), and a callback name is kept only up to 256
    // bytes.
    if (rawQuery.size() > maxQueryBytes) {
        // Too long to show, but whom to answer is still read, so that the sender hears of it.
        share.problems.push_back("the query is longer than " + std::to_string(maxQueryBytes) + " bytes");
        const auto callback = share.query.find("callback_name");
        if (callback != share.query.end() && callback->second.size() <= 256)
            share.callbackName = callback->second;
        share.query.clear();
        return share;
    }
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto found = share.query.find(key);
        return found == share.query.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // Text fields are Base64 of UTF-8; a field that fails either step stays unset and is named in
    // problems, e.g. "title is not Base64".
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto raw = value(key);
        if (!raw)
            return std::nullopt;
        auto decoded = base64Decode(*raw);
        if (!decoded) {
            share.problems.push_back(std::string(key) + " is not Base64");
            return std::nullopt;
        }
        // KW shows these texts: bytes that are no text make the share unreadable.
        if (!platform::detail::isValidUtf8(*decoded)) {
            share.problems.push_back(std::string(key) + " is not UTF-8");
            return std::nullopt;
        }
        return decoded;
    };
    share.title = text("title");
    share.description = text("description");
    share.url = text("url");
    share.previewImageUrl = text("previewimageUrl");
    share.thirdAppDisplayName = text("thirdAppDisplayName");
    share.text = text("file_data");
    share.fileType = value("file_type").value_or("");
    share.callbackName = value("callback_name");
    // Only exactly "1" selects the general pasteboard; the key is read as spelled here.
    share.generalPasteboard = value("generalpastboard") == std::optional<std::string>("1");
    if (const auto type = value("shareType")) {
        int parsed = -1;
        // from_chars must consume the whole value, so "2x" or an empty value leaves shareType
        // unset, and a value out of int range is ignored too.
        const auto [end, error] = std::from_chars(type->data(), type->data() + type->size(), parsed);
        if (error == std::errc() && end == type->data() + type->size())
            share.shareType = parsed;
    }
    if (const auto flags = value("cflag")) {
        std::uint64_t parsed = 0;
        // The parse is unsigned, so a value with a leading '-' leaves cflag unset.
        const auto [end, error] = std::from_chars(flags->data(), flags->data() + flags->size(), parsed);
        if (error == std::errc() && end == flags->data() + flags->size())
            share.cflag = parsed;
    }
    static const std::vector<std::string> known
        = { "text", "img", "file", "localFile", "common", "url", "audio", "video", "news" };
    // A missing file_type reads as the empty string and, like any unknown type, is recorded as a
    // problem without stopping the read.
    if (std::find(known.begin(), known.end(), share.fileType) == known.end())
        share.problems.push_back("file_type \"" + share.fileType + "\" is not one KW shows");
    if (value("objectlocation") == std::optional<std::string>("pasteboard")) {
        share.largeData = readLargeData(share.generalPasteboard);
        if (share.largeData.state == "unreadable")
            share.problems.push_back("the large data is unreadable");
        // The preview image comes only from the large data's "previewimagedata" entry.
        if (const auto preview = share.largeData.data.find("previewimagedata"); preview != share.largeData.data.end())
            share.previewImageData = preview->second;
    }
    if (share.fileType == "text" && !share.text)
        share.problems.push_back("a text share without file_data");
    return share;
}

std::string answerAddress(const std::string& scheme, int error, const std::optional<std::string>& description)
{
    std::string address = scheme + "://response_from_kw?error=" + std::to_string(error);
    if (description)
        address += "&error_description=" + base64Encode(*description);
    return address;
}

// Cuts at limit bytes, then steps back over UTF-8 continuation bytes (10xxxxxx) so a multi-byte
// character is dropped whole rather than split, and appends "…".
std::string shortened(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // text[end] is in range because the text is longer than limit here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "…";
}

} // namespace counterparts::kw
