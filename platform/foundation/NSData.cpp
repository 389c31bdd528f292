#include "platform/foundation/NSData.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/FileError.h"

namespace platform::NSData {

namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// Writes all bytes to an open descriptor, then flushes them to the disk.
std::error_code writeAll(int fd, std::string_view data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(fd, data.data() + written, data.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0)
        return lastError();
    return {};
}

std::string temporarySibling(const std::filesystem::path& path)
{
    static thread_local std::mt19937 generator(std::random_device {}());
    return path.string() + ".tmp-" + std::to_string(generator());
}

Result<void> writeAtomically(std::string_view data, const std::filesystem::path& path)
{
    const std::string temporary = temporarySibling(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return detail::fileError(lastError(), path, detail::FileAccess::Write);
    std::error_code error = writeAll(fd, data);
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return detail::fileError(error, path, detail::FileAccess::Write);
    }
    return Result<void>::success();
}

} // namespace

bool writeToFile(std::string_view data, const std::filesystem::path& path, bool atomically)
{
    return writeToFileOptions(data, path, atomically ? NSDataWritingAtomic : NSDataWritingNone).hasValue();
}

Result<void> writeToFileOptions(std::string_view data, const std::filesystem::path& path, unsigned options)
{
    if (auto refused = platform::detail::writeRefusedAfterProcessEnd(path))
        return *refused;
    if (path.empty())
        return detail::fileError(std::make_error_code(std::errc::no_such_file_or_directory), path,
            detail::FileAccess::Write);
    if (options & NSDataWritingWithoutOverwriting) {
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return detail::fileError(std::make_error_code(std::errc::file_exists), path, detail::FileAccess::Write);
    }
    if (options & NSDataWritingAtomic)
        return writeAtomically(data, path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return detail::fileError(lastError(), path, detail::FileAccess::Write);
    std::error_code error = writeAll(fd, data);
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (error)
        return detail::fileError(error, path, detail::FileAccess::Write);
    return Result<void>::success();
}

std::optional<std::string> dataWithContentsOfFile(const std::filesystem::path& path)
{
    Result<std::string> read = dataWithContentsOfFileOptions(path);
    if (!read.hasValue())
        return std::nullopt;
    return std::move(read).value();
}

Result<std::string> dataWithContentsOfFileOptions(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return detail::fileError(std::make_error_code(std::errc::is_a_directory), path, detail::FileAccess::Read);
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const std::error_code reason = errno ? lastError() : std::make_error_code(std::errc::io_error);
        return detail::fileError(reason, path, detail::FileAccess::Read);
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return detail::fileError(std::make_error_code(std::errc::io_error), path, detail::FileAccess::Read);
    return bytes;
}

} // namespace platform::NSData
