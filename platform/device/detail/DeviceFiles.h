#pragma once

// File plumbing shared by the device services that keep their state in the device directory
// (pasteboards, keychain, photo album, identity). Another process may work on the same directory:
//  - every write replaces the whole file atomically (Foundation's atomic data write), so a reader
//    never sees half a file and needs no lock;
//  - a read-modify-write holds an exclusive `flock` on the store's lock file for its whole span,
//    so two writers cannot lose each other's change. `flock` locks belong to the open file, so
//    threads of one process exclude each other as processes do.
// Failures are NSError values; nothing here throws.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"

namespace platform::detail {

class FileLock {
public:
    // Blocks until the exclusive lock on `lockPath` (created when missing) is held.
    static Result<FileLock> acquire(const std::filesystem::path& lockPath);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd)
        : fd_(fd)
    {
    }
    void release();

    int fd_ = -1;
};

// The file's bytes; nothing (not an error) when it does not exist.
Result<std::optional<std::string>> readFileIfPresent(const std::filesystem::path& path);
Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// Makes the folder and its missing parents.
Result<void> createDirectories(const std::filesystem::path& path);

} // namespace platform::detail
