#include "platform/dispatch/DebugCheck.h"

#include <cstdio>
#include <cstdlib>

// Sanitizer builds print the offending stack before the abort; other builds link no such function.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace platform::detail {

void failDebugCheck(const char* file, unsigned line, const char* message)
{
    std::fprintf(stderr, "%s:%u: %s\n", file, line, message);
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    std::abort();
}

} // namespace platform::detail
