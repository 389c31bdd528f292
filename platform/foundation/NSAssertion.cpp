#include "platform/foundation/NSAssertion.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void NSAssertionFailure(const std::string& function, const std::string& file, int line, const std::string& description)
{
    std::fprintf(stderr,
        "*** Assertion failure in %s, %s:%d\n*** Terminating app due to uncaught exception "
        "'NSInternalInconsistencyException', reason: '%s'\n",
        function.c_str(), file.c_str(), line, description.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
