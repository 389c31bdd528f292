#pragma once

// The platform's file manager for the operations the application uses. File-system failures come
// back as error values (NSCocoaErrorDomain file codes, see FileError.h); nothing throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform {

inline constexpr char NSFileSize[] = "NSFileSize";
inline constexpr char NSFileType[] = "NSFileType";
inline constexpr char NSFileModificationDate[] = "NSFileModificationDate"; // seconds since 1970
inline constexpr char NSFileTypeRegular[] = "NSFileTypeRegular";
inline constexpr char NSFileTypeDirectory[] = "NSFileTypeDirectory";
inline constexpr char NSFileTypeSymbolicLink[] = "NSFileTypeSymbolicLink";
inline constexpr char NSFileTypeUnknown[] = "NSFileTypeUnknown";

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    NSFileManager(const NSFileManager&) = delete;
    NSFileManager& operator=(const NSFileManager&) = delete;

    bool fileExistsAtPath(const std::filesystem::path& path) const;
    bool fileExistsAtPath(const std::filesystem::path& path, bool* isDirectory) const;
    // Without intermediate folders an existing item at the path is an error; with them an
    // existing folder is success.
    Result<void> createDirectoryAtPath(const std::filesystem::path& path, bool withIntermediateDirectories);
    // Removes a file or a whole folder; a missing item is an error.
    Result<void> removeItemAtPath(const std::filesystem::path& path);
    Result<void> moveItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to);
    // The names of the folder's entries, sorted.
    Result<std::vector<std::string>> contentsOfDirectoryAtPath(const std::filesystem::path& path) const;
    // NSFileSize, NSFileType and NSFileModificationDate.
    Result<nlohmann::json> attributesOfItemAtPath(const std::filesystem::path& path) const;
    // Writes the bytes atomically, replacing any file there.
    bool createFileAtPath(const std::filesystem::path& path, std::string_view contents);
    std::optional<std::string> contentsAtPath(const std::filesystem::path& path) const;

private:
    NSFileManager() = default;
};

} // namespace platform
