#pragma once

// File-system failures as the platform's error values (NSCocoaErrorDomain file codes), so every
// file operation of this library reports them the same way.

#include <filesystem>
#include <system_error>

#include "platform/foundation/NSError.h"

namespace platform {

inline constexpr long NSFileNoSuchFileError = 4;
inline constexpr long NSFileReadUnknownError = 256;
inline constexpr long NSFileReadNoPermissionError = 257;
inline constexpr long NSFileReadNoSuchFileError = 260;
inline constexpr long NSFileWriteUnknownError = 512;
inline constexpr long NSFileWriteNoPermissionError = 513;
inline constexpr long NSFileWriteFileExistsError = 516;
inline constexpr long NSFileWriteOutOfSpaceError = 640;

namespace detail {

enum class FileAccess { Read, Write };

// The user information holds the path, the system's message and the POSIX code.
NSError fileError(std::error_code error, const std::filesystem::path& path, FileAccess access);

} // namespace detail

} // namespace platform
