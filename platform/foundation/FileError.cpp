#include "platform/foundation/FileError.h"

namespace platform::detail {

NSError fileError(std::error_code error, const std::filesystem::path& path, FileAccess access)
{
    long code = access == FileAccess::Read ? NSFileReadUnknownError : NSFileWriteUnknownError;
    if (error == std::errc::no_such_file_or_directory)
        code = access == FileAccess::Read ? NSFileReadNoSuchFileError : NSFileNoSuchFileError;
    else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted
        || error == std::errc::read_only_file_system)
        code = access == FileAccess::Read ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
    else if (error == std::errc::file_exists)
        code = NSFileWriteFileExistsError;
    else if (error == std::errc::no_space_on_device)
        code = NSFileWriteOutOfSpaceError;
    return NSError(NSCocoaErrorDomain, code,
        { { NSLocalizedDescriptionKey, error.message() }, { NSFilePathErrorKey, path.string() },
            { NSUnderlyingErrorKey, { { "domain", NSPOSIXErrorDomain }, { "code", error.value() } } } });
}

} // namespace platform::detail
