#pragma once

// The platform's assertion handler: a programming error of the caller stops the program with the
// function, the source file and line, and the description, as NSAssert and NSCAssert do. Tests
// catch it as a death.

#include <string>

namespace platform {

[[noreturn]] void NSAssertionFailure(const std::string& function, const std::string& file, int line,
    const std::string& description);

} // namespace platform
