#pragma once

// Decoding of what clients send as text: form-encoded bodies and query strings, percent escapes,
// UTF-8 checks, URL-safe Base64.
//
// The back-end decodes the raw bytes itself rather than relying on the HTTP library's parameter
// map, so that a malformed escape or invalid UTF-8 is refused with a clear reply instead of being
// passed on half-decoded. This is deliberately an implementation of its own, independent of the
// application's encoders, so that each side catches the other's faults.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::FormDecoding {

enum class PlusAsSpace { No, Yes };

// Decodes %XX escapes (and '+' when asked); nothing for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, PlusAsSpace plus);
// Escapes every byte outside the unreserved set (A-Z a-z 0-9 - _ . ~).
std::string percentEncode(std::string_view text);

bool isValidUtf8(std::string_view text);
// Replaces each invalid UTF-8 sequence with U+FFFD, for logs and JSON output.
std::string sanitizeUtf8(std::string_view text);

struct FormFields {
    std::map<std::string, std::string> fields;
    // Keys in the order they came, duplicates included, for the request log.
    std::vector<std::string> order;
};

struct FormError {
    std::string detail;
};

struct FormResult {
    std::optional<FormFields> form;
    FormError error;
};

inline constexpr size_t kMaxFormFields = 256;

// Parses "k=v&k2=v2" as application/x-www-form-urlencoded: '+' is a space, escapes are decoded,
// keys and values must be valid UTF-8, a key may not be empty. A field without '=' has the empty
// value. A repeated key keeps its last value.
FormResult parseForm(std::string_view body);

// A whole decimal integer (optional sign, no blanks, within 64 bits); nothing otherwise.
std::optional<int64_t> parseInteger(std::string_view text);

// URL-safe Base64 without padding (also accepts standard alphabet and padding); nothing when
// the text is not Base64.
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string base64UrlEncode(std::string_view bytes);
std::string base64Encode(std::string_view bytes);

} // namespace backend::FormDecoding
