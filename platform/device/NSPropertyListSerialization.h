#pragma once

// Property lists in the platform's binary and XML forms, for the records that applications leave
// on pasteboards for each other, and for the device's own stores. It lives in the device layer
// because the codec (libplist) belongs here; Foundation has no second copy.
//
// A property list is held as a `nlohmann::json` value:
//   dictionary <-> object, array <-> array, string <-> string (UTF-8), boolean <-> boolean,
//   integer <-> integer (signed 64-bit; unsigned values above that range are refused),
//   real <-> floating number, data <-> binary (`nlohmann::json::binary(...)` of the bytes),
//   keyed-archive reference (UID) <-> the object {"CF$UID": n}, as the XML form writes it.
// A date read from a list becomes a floating number of seconds since 1970 (lists written here
// never carry dates). JSON null has no property-list form and makes writing fail.
//
//   auto bytes = NSPropertyListSerialization::dataWithPropertyList(
//       {{"command", "1010"}, {"fileData", nlohmann::json::binary(data)}},
//       NSPropertyListBinaryFormat_v1_0);

#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/Result.h"

namespace platform {

enum NSPropertyListFormat : unsigned long {
    NSPropertyListOpenStepFormat = 1,
    NSPropertyListXMLFormat_v1_0 = 100,
    NSPropertyListBinaryFormat_v1_0 = 200,
};

// NSCocoaErrorDomain codes of property-list failures; the read code is Foundation's, which the JSON
// reader shares.
inline constexpr long NSPropertyListWriteInvalidError = 3852;

class NSPropertyListSerialization {
public:
    // Writes `plist` in the binary or XML form; the OpenStep form cannot be written.
    static Result<std::string> dataWithPropertyList(const nlohmann::json& plist, NSPropertyListFormat format);
    // Reads either form, telling which one it was through `format` when given. Bytes that are not
    // a property list, one nested deeper than 512 levels, or a binary one whose shared references
    // expand past a million values give NSPropertyListReadCorruptError.
    static Result<nlohmann::json> propertyListWithData(const std::string& data, NSPropertyListFormat* format = nullptr);
    static bool propertyListIsValidForFormat(const nlohmann::json& plist, NSPropertyListFormat format);

    NSPropertyListSerialization() = delete;
};

} // namespace platform
