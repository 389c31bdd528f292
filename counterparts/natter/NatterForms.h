#pragma once

// Natter's own reading and writing of the forms it shares with the applications that use it: the
// exchange record on the general pasteboard (system version 7 and later) or on "natter_data" and
// "natter_file" (below), the registration board "natter_register" and its own version board
// "natter_sdk_infomation". Written apart from the application's library on purpose, over the
// platform's pasteboards and property-list codec alone, so that each side catches the other's
// faults.
//
// Property lists are held as the platform's JSON form (data as binary). For the simulator's view
// of a record, data becomes {"base64": ...}, and the same form is read back for a record the
// simulator asks Natter to leave.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace counterparts::natter {

inline constexpr char contentType[] = "content";
inline constexpr char sdkVersion[] = "1.5";

// Where a record came from, and so where the answer goes.
enum class Transport { General, NamedBoards };

struct ReadRecord {
    Transport transport = Transport::General;
    // The bytes decoded as a property list; when they did not, nothing was consumed.
    bool decoded = false;
    // The item was a binary property list ("bplist00"), not another form.
    bool binary = false;
    // The keys of a dictionary root, in order.
    nlohmann::json appIDs = nlohmann::json::array();
    // The entry under the AppID, when it is a dictionary.
    std::optional<nlohmann::json> record;
    // Below 7: the data of "natter_file".
    std::optional<std::string> fileData;
};

// The system version's leading number is above 6.9.
bool usesGeneralPasteboard(const std::string& systemVersion);
// Reads and empties the record under the AppID from the transport the version says.
ReadRecord takeRecord(const std::string& appID, Transport transport);
// Leaves the record under the AppID in the transport. Below 7 "natter_file" gets the file data, or
// empty data; from 7 the file data goes into the record under "fileData".
bool leaveRecord(const std::string& appID, const nlohmann::json& record, Transport transport,
    const std::optional<std::string>& fileData = std::nullopt);
// Leaves the bytes as the whole "content" item of the transport's board.
void leaveContent(const std::string& bytes, Transport transport);

// {"version": "1.5"} on "natter_sdk_infomation".
void writeSdkInformation();
// The applications registered on "natter_register": its dictionary, or nothing.
std::optional<nlohmann::json> registeredApplications();

// A text value of the record, only when it is a string.
std::optional<std::string> recordText(const nlohmann::json& record, const char* key);
std::optional<std::string> recordData(const nlohmann::json& record, const char* key);
// "command", "scene", "objectType": a text's leading integer or a number.
std::optional<int64_t> recordNumber(const nlohmann::json& record, const char* key);

// Property list to its JSON view (data as {"base64"}), and back.
nlohmann::json viewOf(const nlohmann::json& plist);
nlohmann::json plistOf(const nlohmann::json& view);
std::string base64(const std::string& bytes);

} // namespace counterparts::natter
