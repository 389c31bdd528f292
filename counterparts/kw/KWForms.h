#pragma once

// KW's own reading and writing of the forms it shares with the applications that use the KW
// library: the share address "mkwapi://share/to_fri?…" (each value percent-escaped, the texts in
// Base64), the large-data record left as a keyed archive on "com.zodoruz.mkw.api.apiLargeData"
// (or on the general pasteboard under that type), the registry of applications on
// "com.zodoruz.mkw.api.registerAppPlugin" (a `KWDataArray` of `KWPluginMetadata` archives), and
// the answer address "<callback_name>://response_from_kw?error=…". Written apart from the library
// on purpose, over the platform's pasteboards and property-list codec alone (the keyed archive is
// walked here by its keys and class names, no archivable class is registered), so that each side
// catches the other's faults. Orchard reads the same forms through these functions.
//
// Everything here reads input from another application: a value that does not decode, a board
// holding something else or more than its bound reads as absent, never as a crash.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace counterparts::kw {

inline constexpr char largeDataBoard[] = "com.zodoruz.mkw.api.apiLargeData";
inline constexpr char registryBoard[] = "com.zodoruz.mkw.api.registerAppPlugin";
// Bounds on what KW reads: a share address's query, and a board's archive.
inline constexpr std::size_t maxQueryBytes = 512 * 1024;
inline constexpr std::size_t maxArchiveBytes = 16 * 1024 * 1024;

// Base64 with the standard alphabet and "=" padding. Decoding refuses any other character and a
// length that is not a multiple of four.
std::string base64Encode(const std::string& bytes);
std::optional<std::string> base64Decode(const std::string& text);

// "&"-separated "key=value" pieces: the key before the first "=", the value after it
// percent-decoded (kept as it came when an escape is broken); pieces without "=" are skipped and a
// later key wins.
std::map<std::string, std::string> readQuery(const std::string& query);

// A keyed archive in the platform's layout, walked into plain JSON: NSArray as an array,
// NSDictionary as an object (text keys only), data as binary, and an object of any other class as
// {"$class": name, key: value, …}. Nothing for bytes past `maxBytes`, bytes that are not such an
// archive, references outside "$objects", or nesting past 32 levels.
std::optional<nlohmann::json> readKeyedArchive(const std::string& bytes, std::size_t maxBytes = maxArchiveBytes);
// The same for the object under another key of "$top" (the message channel's archives use "object").
std::optional<nlohmann::json> readKeyedArchiveUnder(const std::string& bytes, const std::string& rootKey,
    std::size_t maxBytes = maxArchiveBytes);

// What a share's large-data record held: the record itself when one was read, and each key's
// byte count for the log.
struct LargeData {
    // "general" or "named": where KW looked.
    std::string board;
    // "none" (no item), "unreadable" (not an archive, too big, or not a dictionary) or "read".
    std::string state = "none";
    std::map<std::string, std::string> data;
    // The record's keys, each with the byte count of its data (or of its archive for a list).
    nlohmann::json sizes = nlohmann::json::object();
};
LargeData readLargeData(bool fromGeneralPasteboard);

// One application's record on the registry board.
struct RegisteredApplication {
    int apiVersion = 0;
    std::string scheme;
    std::string displayName;
    std::string bundleIdentifier;
    std::string version;
    // Icon file name to its bytes, in name order.
    std::map<std::string, std::string> iconFiles;
};
struct Registry {
    // "none", "unreadable" or "read".
    std::string state = "none";
    std::vector<RegisteredApplication> applications;
    // Entries that were not readable records.
    int skipped = 0;
};
Registry readRegistry();

// A share as KW read it from "mkwapi://share/to_fri?…".
struct Share {
    // The query after percent-decoding, as it came.
    std::map<std::string, std::string> query;
    // Base64 texts decoded; a key whose value does not decode is named in `problems`.
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> url;
    std::optional<std::string> previewImageUrl;
    std::optional<std::string> thirdAppDisplayName;
    std::optional<std::string> text;
    std::string fileType;
    // 0 friend, 1 Orchard, 2 group tribe; -1 when absent or not a number.
    int shareType = -1;
    std::optional<std::string> callbackName;
    std::optional<std::uint64_t> cflag;
    bool generalPasteboard = false;
    LargeData largeData;
    std::optional<std::string> previewImageData;
    std::vector<std::string> problems;

    // KW can show it: a known file type, a title or text, and no problem reading it.
    bool readable() const { return problems.empty(); }
    // The decoded query, the large data's keys and sizes, as the simulator shows them.
    nlohmann::json view() const;
};
// Reads the query of a share address and its large data.
Share readShare(const std::string& rawQuery);

// "<scheme>://response_from_kw?error=<error>", with "error_description" the Base64 of
// `description` when there is one.
std::string answerAddress(const std::string& scheme, int error, const std::optional<std::string>& description);

// At most `limit` bytes of a text for a screen, cut before a character, with "…" when cut.
std::string shortened(const std::string& text, std::size_t limit);

} // namespace counterparts::kw
