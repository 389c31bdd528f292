#pragma once

// A class's name as the platform reports it: the dynamic type's name without its namespaces, so
// an application class shows under its design name ("QHSliderTabController", not
// "sim::QHSliderTabController"). Template instances keep their full spelling.

#include <string>
#include <typeinfo>

namespace platform {

std::string NSStringFromClass(const std::type_info& type);

} // namespace platform
