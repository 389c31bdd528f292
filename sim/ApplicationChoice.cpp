#include "sim/ApplicationChoice.h"

#ifdef FIELDLARK_SIM_WITH_APP
#include "app/FieldlarkApplication.h"
#endif

#include <cstdlib>

namespace sim {

#ifdef FIELDLARK_SIM_WITH_APP

bool hasFieldlarkApplication() { return true; }

platform::PhoneApplication fieldlarkApplication() { return FieldlarkApplication::description(); }

#else

bool hasFieldlarkApplication() { return false; }

// Never called: the simulator asks hasFieldlarkApplication first.
platform::PhoneApplication fieldlarkApplication() { std::abort(); }

#endif

} // namespace sim
