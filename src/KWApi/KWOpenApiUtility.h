#pragma once

// The share side's utilities: asking whether a URL can be opened and opening it, the Base64 in
// which texts and bytes travel in the share URLs (the library's own, lenient when reading), and
// the presence query's address and the reading of its reply.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/NSURL.h"

class KWOpenApiUtility {
public:
    KWOpenApiUtility() = delete;

    static bool canOpenURL(const std::shared_ptr<platform::NSURL>& url);
    // 0 when the platform opened it, else -1.
    static int openURL(const std::shared_ptr<platform::NSURL>& url);

    // Standard alphabet, "=" padding, no line breaks.
    static std::string base64EncodedStringWithData(std::string_view data);
    static std::optional<std::string> base64EncodedStringWithUTF8String(const std::optional<std::string>& text);
    // Characters outside the alphabet are skipped and "=" counts as a character of value 0;
    // nothing when no character counts or their number is not a multiple of four.
    static std::optional<std::string> dataWithBase64EncodedString(std::string_view text);
    // Nothing when the bytes do not decode or are not UTF-8.
    static std::optional<std::string> UTF8StringWithBase64String(std::string_view text);

    // The presence address: "/getonline?Type=1&" and each number with ":" after it, escaped as a
    // query value so that a stray "&" or "#" in a number cannot change the query.
    static std::string urlStringWithKWUinsArray(const std::vector<std::string>& uins);
    // {"<number>": "YES"|"NO"} from the presence reply; see the source for the reading.
    static nlohmann::json dictionaryWithReturnString(const std::optional<std::string>& text,
        const std::vector<std::string>& uins);

    // A raw value escaped for a query: letters, digits and "-._~" stay; every other byte is
    // written as %XX.
    static std::string escapeQueryValue(std::string_view value);
};
