/*
 * Carries Natter's records between applications as property lists on pasteboards, under
 * contentType. With Transport::General the item sits on the general pasteboard and holds only the
 * latest writer's record, with any file inline. With Transport::NamedBoards a persistent named
 * data board keeps every AppID's records, and the file goes on its own board. takeRecord empties
 * what it reads, so each record is read once; leaveRecord and leaveContent write answers back the
 * same way. The other helpers read typed values out of decoded records and convert between
 * property lists and JSON views, in which data is an object holding Base64.
 */
#include "counterparts/natter/NatterForms.h"

#include <cstdlib>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSData.h"

namespace counterparts::natter {

namespace {

constexpr char dataBoard[] = "natter_data";
constexpr char fileBoard[] = "natter_file";
constexpr char registerBoard[] = "natter_register";
constexpr char sdkBoard[] = "natter_sdk_infomation";

// Creates the named board when it is missing and marks it persistent; a null board is passed back
// as it is.
std::shared_ptr<platform::UIPasteboard> board(const char* name)
{
    auto named = platform::UIPasteboard::pasteboardWithName(name, true);
    if (named)
        named->setPersistent(true);
    return named;
}

std::shared_ptr<platform::UIPasteboard> recordBoard(Transport transport)
{
    // General uses the system pasteboard; NamedBoards uses the persistent data board.
    return transport == Transport::General ? platform::UIPasteboard::generalPasteboard() : board(dataBoard);
}

// Both a missing item and a failed parse give nullopt, so callers cannot tell an empty board from
// a malformed one.
std::optional<nlohmann::json> decode(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return std::nullopt;
    auto plist = platform::NSPropertyListSerialization::propertyListWithData(*bytes);
    if (!plist.hasValue())
        return std::nullopt;
    return plist.value();
}

// Always writes the binary property-list format; a value that cannot be encoded gives nullopt.
std::optional<std::string> encode(const nlohmann::json& plist)
{
    auto bytes
        = platform::NSPropertyListSerialization::dataWithPropertyList(plist, platform::NSPropertyListBinaryFormat_v1_0);
    if (!bytes.hasValue())
        return std::nullopt;
    return bytes.value();
}

} // namespace

// strtod reads only the leading number. "7.0" and "10.3.1" give 7 and 10.3, so they use the
// general pasteboard. "6.1.3" gives 6.1 and an empty text gives 0, so they use the named boards.
bool usesGeneralPasteboard(const std::string& systemVersion)
{
    return std::strtod(systemVersion.c_str(), nullptr) > 6.9;
}

// Returns an empty ReadRecord, with decoded false, when the board is missing or its item does not
// decode; in that case nothing is cleared.
ReadRecord takeRecord(const std::string& appID, Transport transport)
{
    ReadRecord read;
    read.transport = transport;
    const auto pasteboard = recordBoard(transport);
    const auto bytes = pasteboard ? pasteboard->dataForPasteboardType(contentType) : std::nullopt;
    const auto all = decode(bytes);
    if (!all)
        return read;
    read.decoded = true;
    read.binary = bytes->rfind("bplist00", 0) == 0;
    // Clears the item once it decodes, whether or not it held this AppID's record, so a second
    // read finds nothing.
    pasteboard->setData("", contentType);
    if (all->is_object()) {
        // appIDs lists every key on the board, the caller's or not, for the log.
        for (const auto& [key, value] : all->items())
            read.appIDs.push_back(key);
        const auto entry = all->find(appID);
        if (entry != all->end() && entry->is_object())
            read.record = *entry;
    }
    // The file board is read and cleared only for NamedBoards and only when this AppID had a
    // record; an empty item counts as no file.
    if (transport == Transport::NamedBoards && read.record) {
        const auto files = board(fileBoard);
        if (auto data = files->dataForPasteboardType(contentType); data && !data->empty())
            read.fileData = std::move(data);
        files->setData("", contentType);
    }
    return read;
}

// On General the item is replaced by a dictionary holding only this AppID, with any file embedded
// as data under fileData. On NamedBoards the board's other AppIDs are kept, and the file board is
// overwritten, with an empty item when there is no file. Returns false, before anything is
// written, when encoding fails.
bool leaveRecord(const std::string& appID, const nlohmann::json& record, Transport transport,
    const std::optional<std::string>& fileData)
{
    const auto pasteboard = recordBoard(transport);
    nlohmann::json all = nlohmann::json::object();
    if (transport == Transport::NamedBoards) {
        // Below 7 the board holds every application's records: the others stay.
        if (auto kept = decode(pasteboard->dataForPasteboardType(contentType)); kept && kept->is_object())
            all = std::move(*kept);
    }
    all[appID] = record;
    if (fileData && transport == Transport::General)
        all[appID]["fileData"] = nlohmann::json::binary(std::vector<uint8_t>(fileData->begin(), fileData->end()));
    const auto bytes = encode(all);
    if (!bytes)
        return false;
    pasteboard->setData(*bytes, contentType);
    if (transport == Transport::NamedBoards)
        board(fileBoard)->setData(fileData.value_or(""), contentType);
    return true;
}

void leaveContent(const std::string& bytes, Transport transport)
{
    recordBoard(transport)->setData(bytes, contentType);
}

// Writes the version at every launch; when encoding fails, the board is left as it was.
void writeSdkInformation()
{
    if (const auto bytes = encode(nlohmann::json { { "version", sdkVersion } }))
        board(sdkBoard)->setData(*bytes, contentType);
}

// Opens the registration board without creating it, so an absent board reads as nullopt rather
// than as an empty one; only a dictionary counts.
std::optional<nlohmann::json> registeredApplications()
{
    const auto pasteboard = platform::UIPasteboard::pasteboardWithName(registerBoard, false);
    if (!pasteboard)
        return std::nullopt;
    auto all = decode(pasteboard->dataForPasteboardType(contentType));
    if (!all || !all->is_object())
        return std::nullopt;
    return all;
}

// A key holding any other type reads as absent.
std::optional<std::string> recordText(const nlohmann::json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto value = record.find(key);
    if (value == record.end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// Only property-list data counts; a text holding bytes reads as absent.
std::optional<std::string> recordData(const nlohmann::json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto value = record.find(key);
    if (value == record.end() || !value->is_binary())
        return std::nullopt;
    return std::string(value->get_binary().begin(), value->get_binary().end());
}

// Accepts integers and texts that begin with a decimal number: "1020" and " 1020abc" both give
// 1020, while "abc" gives nullopt. Floating-point numbers read as absent.
std::optional<int64_t> recordNumber(const nlohmann::json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto value = record.find(key);
    if (value == record.end())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (!value->is_string())
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return std::nullopt;
    return number;
}

// Standard Base64 with "=" padding. Each 3 bytes give 4 characters, and a tail of 1 or 2 bytes
// gives 2 or 3 characters padded to 4. For example, "ab" gives "YWI=", and an empty text gives an
// empty result.
std::string base64(const std::string& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int shift : { 18, 12, 6, 0 })
            text += alphabet[(n >> shift) & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (rest == 2)
            n |= uint8_t(bytes[i + 1]) << 8;
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        text += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// Turns every data value, at any depth, into {"base64": ...} so the log can hold it as JSON;
// everything else passes through unchanged.
nlohmann::json viewOf(const nlohmann::json& plist)
{
    if (plist.is_binary())
        return { { "base64", base64(std::string(plist.get_binary().begin(), plist.get_binary().end())) } };
    if (plist.is_object()) {
        nlohmann::json view = nlohmann::json::object();
        for (const auto& [key, value] : plist.items())
            view[key] = viewOf(value);
        return view;
    }
    if (plist.is_array()) {
        nlohmann::json view = nlohmann::json::array();
        for (const auto& value : plist)
            view.push_back(viewOf(value));
        return view;
    }
    return plist;
}

// Undoes viewOf: an object whose only key is a text "base64" turns back into data, and Base64 that
// does not decode gives empty data. A dictionary that really has only that key also comes back as
// data.
nlohmann::json plistOf(const nlohmann::json& view)
{
    if (view.is_object() && view.size() == 1 && view.contains("base64") && view["base64"].is_string()) {
        const auto bytes = platform::NSData::dataWithBase64EncodedString(view["base64"].get<std::string>());
        const std::string data = bytes.value_or("");
        return nlohmann::json::binary(std::vector<uint8_t>(data.begin(), data.end()));
    }
    if (view.is_object()) {
        nlohmann::json plist = nlohmann::json::object();
        for (const auto& [key, value] : view.items())
            plist[key] = plistOf(value);
        return plist;
    }
    if (view.is_array()) {
        nlohmann::json plist = nlohmann::json::array();
        for (const auto& value : view)
            plist.push_back(plistOf(value));
        return plist;
    }
    return view;
}

} // namespace counterparts::natter
