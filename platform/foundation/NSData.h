#pragma once

// Bytes to and from files, as the platform's data object writes and reads them. Bytes are held in
// a `std::string` (any byte values). An atomic write goes to a temporary file in the same folder,
// is flushed to the disk and then renamed over the target, so a reader sees either the old file
// or the whole new one, never a part.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace platform {

enum NSDataWritingOptions : unsigned {
    NSDataWritingNone = 0,
    NSDataWritingAtomic = 1 << 0,
    NSDataWritingWithoutOverwriting = 1 << 1,
};

namespace NSData {

bool writeToFile(std::string_view data, const std::filesystem::path& path, bool atomically);
Result<void> writeToFileOptions(std::string_view data, const std::filesystem::path& path, unsigned options);
std::optional<std::string> dataWithContentsOfFile(const std::filesystem::path& path);
Result<std::string> dataWithContentsOfFileOptions(const std::filesystem::path& path);

// The bytes a standard Base64 text stands for. White space and "=" are skipped wherever they
// stand; any other character outside the alphabet, or a lone trailing character, refuses the
// text (nullopt) rather than reading it short.
std::optional<std::string> dataWithBase64EncodedString(std::string_view text);
// The standard Base64 text of the bytes, padded with "=", on one line.
std::string base64EncodedString(std::string_view data);

} // namespace NSData

} // namespace platform
