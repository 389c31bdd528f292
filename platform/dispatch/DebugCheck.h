#pragma once

// How a debug-build check of the platform stops the program: the place and the broken rule on
// stderr, the offending stack in sanitizer builds, then abort, so a test run fails where the rule
// was broken rather than hanging or corrupting state later.

namespace platform::detail {

[[noreturn]] void failDebugCheck(const char* file, unsigned line, const char* message);

} // namespace platform::detail
