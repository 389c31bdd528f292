#include "platform/foundation/NSFileManager.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/NSData.h"

namespace platform {

namespace {

using detail::FileAccess;
using detail::fileError;

double secondsSince1970(std::filesystem::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

} // namespace

NSFileManager& NSFileManager::defaultManager()
{
    static NSFileManager manager;
    return manager;
}

bool NSFileManager::fileExistsAtPath(const std::filesystem::path& path) const
{
    return fileExistsAtPath(path, nullptr);
}

bool NSFileManager::fileExistsAtPath(const std::filesystem::path& path, bool* isDirectory) const
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    const bool exists = !error && std::filesystem::exists(status);
    if (isDirectory)
        *isDirectory = exists && std::filesystem::is_directory(status);
    return exists;
}

Result<void> NSFileManager::createDirectoryAtPath(const std::filesystem::path& path, bool withIntermediateDirectories)
{
    if (auto refused = detail::writeRefusedAfterProcessEnd(path))
        return *refused;
    std::error_code error;
    if (withIntermediateDirectories) {
        std::filesystem::create_directories(path, error);
        if (!error && !std::filesystem::is_directory(path, error))
            error = std::make_error_code(std::errc::file_exists);
    } else if (!std::filesystem::create_directory(path, error) && !error) {
        error = std::make_error_code(std::errc::file_exists);
    }
    if (error)
        return fileError(error, path, FileAccess::Write);
    return Result<void>::success();
}

Result<void> NSFileManager::removeItemAtPath(const std::filesystem::path& path)
{
    if (auto refused = detail::writeRefusedAfterProcessEnd(path))
        return *refused;
    std::error_code error;
    const std::uintmax_t removed = std::filesystem::remove_all(path, error);
    if (!error && removed == 0)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error)
        return fileError(error, path, FileAccess::Write);
    return Result<void>::success();
}

Result<void> NSFileManager::moveItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (auto refused = detail::writeRefusedAfterProcessEnd(to))
        return *refused;
    std::error_code error;
    if (std::filesystem::exists(to, error))
        return fileError(std::make_error_code(std::errc::file_exists), to, FileAccess::Write);
    std::filesystem::rename(from, to, error);
    if (error)
        return fileError(error, from, FileAccess::Write);
    return Result<void>::success();
}

Result<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::filesystem::path& path) const
{
    std::error_code error;
    std::vector<std::string> names;
    std::filesystem::directory_iterator entries(path, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.push_back(entries->path().filename().string());
    if (error)
        return fileError(error, path, FileAccess::Read);
    std::sort(names.begin(), names.end());
    return names;
}

Result<nlohmann::json> NSFileManager::attributesOfItemAtPath(const std::filesystem::path& path) const
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status))
        return fileError(error ? error : std::make_error_code(std::errc::no_such_file_or_directory), path,
            FileAccess::Read);
    nlohmann::json attributes = nlohmann::json::object();
    if (std::filesystem::is_regular_file(status)) {
        attributes[NSFileType] = NSFileTypeRegular;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error)
            return fileError(error, path, FileAccess::Read);
        attributes[NSFileSize] = size;
    } else if (std::filesystem::is_directory(status)) {
        attributes[NSFileType] = NSFileTypeDirectory;
        attributes[NSFileSize] = 0;
    } else if (std::filesystem::is_symlink(status)) {
        attributes[NSFileType] = NSFileTypeSymbolicLink;
        attributes[NSFileSize] = 0;
    } else {
        attributes[NSFileType] = NSFileTypeUnknown;
        attributes[NSFileSize] = 0;
    }
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error)
        return fileError(error, path, FileAccess::Read);
    attributes[NSFileModificationDate] = secondsSince1970(modified);
    return attributes;
}

bool NSFileManager::createFileAtPath(const std::filesystem::path& path, std::string_view contents)
{
    return NSData::writeToFile(contents, path, true);
}

std::optional<std::string> NSFileManager::contentsAtPath(const std::filesystem::path& path) const
{
    return NSData::dataWithContentsOfFile(path);
}

} // namespace platform
