/*
 * Keeps a device directory to one process by taking an exclusive, non-blocking `flock` on its lock
 * file. The directory is made first if needed. On refusal, the message names the holder by reading
 * the process id the holder wrote at offset 0. On success, the file is emptied and this process's
 * id written in its place. The returned object owns the descriptor, so destroying it releases the
 * lock.
 */
#include "sim/DeviceDirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/foundation/NSError.h"

namespace sim {

namespace {

platform::NSError lockError(std::string message)
{
    return platform::NSError("fieldlark.simulator", 2, { { platform::NSLocalizedDescriptionKey, std::move(message) } });
}

// Reads up to 31 bytes and trims trailing newlines and spaces. Anything but digits, including an
// empty file whose holder has not yet written, gives the generic name. For example, "4821\n" gives
// "another fieldlark (process 4821)".
std::string holderOf(int descriptor)
{
    char text[32] = {};
    const ssize_t got = ::pread(descriptor, text, sizeof text - 1, 0);
    std::string pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
        return "another fieldlark";
    return "another fieldlark (process " + pid + ")";
}

} // namespace

platform::Result<std::unique_ptr<DeviceDirectoryLock>> DeviceDirectoryLock::acquire(
    const std::filesystem::path& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return lockError("the device directory " + directory.string() + " cannot be made: " + error.message());
    const std::filesystem::path file = directory / fileName;
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of any program this process
    // starts.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return lockError("the device directory " + directory.string() + " cannot be locked: " + std::strerror(errno));
    // LOCK_NB makes a held lock fail at once instead of waiting for the holder.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before the calls that build the message can change it.
        const int cause = errno;
        std::string message = "the device directory " + directory.string() + " is in use by ";
        message += cause == EWOULDBLOCK ? holderOf(descriptor)
                                        : std::string("something that cannot be told: ") + std::strerror(cause);
        message += "; stop it or pick another directory with --device-dir";
        ::close(descriptor);
        return lockError(std::move(message));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first stops the tail of a longer earlier id from surviving. A failed write is
    // ignored, because the id only serves the refusal message.
    if (::ftruncate(descriptor, 0) == 0)
        (void)::pwrite(descriptor, pid.data(), pid.size(), 0);
    return std::unique_ptr<DeviceDirectoryLock>(new DeviceDirectoryLock(descriptor));
}

DeviceDirectoryLock::~DeviceDirectoryLock()
{
    // Closing lets the lock go; the file stays, empty of meaning until the next holder writes it.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

} // namespace sim
