#include "platform/device/detail/DeviceFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/foundation/FileError.h"
#include "platform/foundation/NSData.h"

namespace platform::detail {

namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

} // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& lockPath)
{
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return fileError(lastError(), lockPath, FileAccess::Write);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        std::error_code reason = lastError();
        ::close(fd);
        return fileError(reason, lockPath, FileAccess::Write);
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_)
{
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

Result<std::optional<std::string>> readFileIfPresent(const std::filesystem::path& path)
{
    Result<std::string> read = NSData::dataWithContentsOfFileOptions(path);
    if (read.hasValue())
        return std::optional<std::string>(std::move(read).value());
    if (read.error().domain() == NSCocoaErrorDomain && read.error().code() == NSFileReadNoSuchFileError)
        return std::optional<std::string>();
    return read.error();
}

Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    return NSData::writeToFileOptions(bytes, path, NSDataWritingAtomic);
}

Result<void> createDirectories(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return fileError(error, path, FileAccess::Write);
    return Result<void>::success();
}

} // namespace platform::detail
