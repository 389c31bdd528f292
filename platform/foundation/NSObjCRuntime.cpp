#include "platform/foundation/NSObjCRuntime.h"

#include <cstdlib>
#include <cxxabi.h>

namespace platform {

std::string NSStringFromClass(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

} // namespace platform
